/*
 * Drives ProgressCtrl with a FakeTickClock, setting the tick count by hand and calling OnStep as
 * the bar's timer would. The bar is built with 1 as the id it posts, a range of 1200000 and an
 * interval of 500. It shows elapsed ticks as its position and, once the range is reached, posts
 * one Timer message with that id and stops. Each test runs from several starting ticks so that
 * elapsed time is also measured across the 32-bit wrap.
 */
#include "FakeView.h"
#include "dialog/ProgressCtrl.h"
#include "platform/fake/FakeTickClock.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kTotal = 1200000;

// Records the expiry messages the bar posts.
class ExpiryView : public FakeView {
public:
    // Keeps only Timer posts, the expiries; any other message is dropped.
    void Post(DialogMessage message, uint32_t parameter) override {
        if (message == DialogMessage::Timer) expiries.push_back(parameter);
    }
    std::vector<uint32_t> expiries;
};

class ProgressCtrlTest : public ::testing::TestWithParam<uint32_t> {
protected:
    // Moves the fake clock to `elapsed` after the start and takes one step.
    void StepAt(uint32_t elapsed) {
        // Unsigned addition wraps: from a start of 0xFFFFFFFF an elapsed 500 sets ticks to 499,
        // and the bar must still read 500.
        clock.ticks = start + elapsed;
        bar.OnStep();
    }
    FakeControl& Shown() { return view.Control(ControlIds::kProgressBar); }

    FakeTickClock clock;
    ExpiryView view;
    ProgressCtrl bar{view, clock, ControlIds::kProgressBar, 1, kTotal, 500};
    uint32_t start = GetParam();
};

TEST_P(ProgressCtrlTest, PositionIsTheElapsedTime) {
    clock.ticks = start;
    bar.Start();
    // Start sets the range to the total, moves the position to zero and starts the timer at the
    // 500 interval.
    EXPECT_EQ(Shown().barHigh, kTotal);
    EXPECT_EQ(Shown().barPosition, 0u);
    EXPECT_TRUE(Shown().barTimerRunning);
    EXPECT_EQ(Shown().barInterval, 500u);
    for (uint32_t elapsed : {500u, 1000u, 700000u, kTotal - 1}) {
        StepAt(elapsed);
        EXPECT_EQ(Shown().barPosition, elapsed);
    }
    EXPECT_TRUE(view.expiries.empty());
    EXPECT_TRUE(bar.IsRunning());
}

TEST_P(ProgressCtrlTest, ExpiresOnceWithItsTimerId) {
    clock.ticks = start;
    bar.Start();
    StepAt(kTotal);
    EXPECT_EQ(view.expiries, std::vector<uint32_t>{1});
    // The expiring step first shows the full range, then stops the bar and its timer.
    EXPECT_EQ(Shown().barPosition, kTotal);
    EXPECT_FALSE(bar.IsRunning());
    EXPECT_FALSE(Shown().barTimerRunning);
    // A step after expiry posts nothing more.
    StepAt(kTotal + 500);
    EXPECT_EQ(view.expiries.size(), 1u);
}

TEST_P(ProgressCtrlTest, StopTellsNobodyAndKeepsThePosition) {
    clock.ticks = start;
    bar.Start();
    StepAt(3000);
    bar.Stop();
    EXPECT_FALSE(Shown().barTimerRunning);
    // After Stop, steps change nothing, even past the total; only Reset moves the position back to
    // zero.
    StepAt(kTotal + 1000);
    EXPECT_TRUE(view.expiries.empty());
    EXPECT_EQ(Shown().barPosition, 3000u);
    bar.Reset();
    EXPECT_EQ(Shown().barPosition, 0u);
}

TEST_P(ProgressCtrlTest, RestartMeasuresFromTheNewStart) {
    clock.ticks = start;
    bar.Start();
    StepAt(kTotal - 10);
    // The new start lies 10 ticks before the first run would expire, so a post at kTotal - 1 would
    // mean the old start was still used.
    start += kTotal - 10;
    bar.Start();
    StepAt(kTotal - 1);
    EXPECT_TRUE(view.expiries.empty());
    StepAt(kTotal);
    EXPECT_EQ(view.expiries.size(), 1u);
}

// Starts far from the wrap and just before it: elapsed time survives the wrap.
INSTANTIATE_TEST_SUITE_P(StartTicks, ProgressCtrlTest,
                         ::testing::Values(0u, 123456u, 0xFFFFFFFFu - 1000u, 0xFFFFFFFFu - kTotal + 1, 0xFFFFFFFFu));

}  // namespace
