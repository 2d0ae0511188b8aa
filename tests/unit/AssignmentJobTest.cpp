#include "assign/AssignmentJob.h"

#include "HeardFromJob.h"
#include "WorkerKit.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

class AssignmentJobTest : public ::testing::Test {
protected:
    AssignmentJobTest() {
        request.device = *MacAddress::FromSerialNumber("02C0A7A1B2C3");
        const uint8_t address[4] = {192, 168, 1, 90};
        request.address = IPv4Address::FromBytes(address);
    }


    ScopedFakePlatform platform;
    JobServices services{*platform};
    WorkerThreads workers{*platform};
    AssignmentRequest request;
    HeardFromJob heard;
};

// The device answers the first 408-byte request: the stage and the outcome
// are told once each, and Wait returns the outcome.
TEST_F(AssignmentJobTest, TellsTheStageAndTheOutcomeOnce) {
    platform->onEcho = [](const FakePlatform::EchoCall& call) { return call.payloadSize == 408; };
    {
        AssignmentJob job(heard.Recording(), {}, services);
        job.Start(request);
        EXPECT_EQ(job.Wait(std::chrono::steady_clock::now() + kGenerousWait), SetIPEvent::Success);
        EXPECT_EQ(job.Reported(), SetIPEvent::Success);
        EXPECT_TRUE(job.Stop(kGenerousWaitMs));
        EXPECT_FALSE(job.IsAttached());
    }
    workers.JoinAll();
    EXPECT_EQ(heard.outcomes, std::vector<SetIPEvent>{SetIPEvent::Success});
    EXPECT_EQ(heard.stages, std::vector<SetIPStage>{SetIPStage::WaitingForDevice});
    EXPECT_EQ(platform->ArpCalls(), (std::vector<std::string>{"-s 192.168.1.90 02-C0-A7-A1-B2-C3", "-d 192.168.1.90"}));
}

// A handle given up while its job waits for the device hears nothing more,
// and the job's worker still removes its entry on its own.
TEST_F(AssignmentJobTest, AHandleGivenUpHearsNothingMore) {
    std::atomic<bool> answer{false};
    platform->onEcho = [&answer](const FakePlatform::EchoCall& call) { return answer && call.payloadSize == 408; };
    {
        AssignmentJob job(heard.Recording(), {}, services);
        job.Start(request);
        for (int tries = 0; tries < 4000 && job.Stage() != SetIPStage::WaitingForDevice; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(job.Stage(), SetIPStage::WaitingForDevice);
        job.Cancel();
    }
    answer = true;
    workers.JoinAll();
    EXPECT_TRUE(heard.outcomes.empty());
    EXPECT_EQ(platform->ArpCalls(), (std::vector<std::string>{"-s 192.168.1.90 02-C0-A7-A1-B2-C3", "-d 192.168.1.90"}));
}

// Interrupt wakes a Wait that no outcome would end.
TEST_F(AssignmentJobTest, InterruptEndsTheWaitWithoutAnOutcome) {
    AssignmentJob job({}, {}, services);
    job.Start(request);
    std::thread interrupter([&job] { job.Interrupt(); });
    EXPECT_EQ(job.Wait(std::chrono::steady_clock::now() + kGenerousWait), std::nullopt);
    interrupter.join();
    EXPECT_TRUE(job.Stop(kGenerousWaitMs));
}

// Without a worker no outcome would ever come: Failed is told at once.
TEST_F(AssignmentJobTest, AJobThatCannotStartReportsFailedAtOnce) {
    platform->onStartThread = [](std::function<void()>&) { return false; };
    AssignmentJob job(heard.Recording(), {}, services);
    job.Start(request);
    EXPECT_EQ(job.Reported(), SetIPEvent::Failed);
    EXPECT_EQ(heard.outcomes, std::vector<SetIPEvent>{SetIPEvent::Failed});
}

}  // namespace

namespace {

// The network goes while the job waits, and comes back: nothing is sent
// meanwhile, the stage says so, and the job goes on once the route is back.
TEST_F(AssignmentJobTest, WaitsForTheNetworkAndGoesOnWhenItReturns) {
    std::atomic<int> checks{0};
    std::atomic<size_t> echoesWhileGone{0};
    std::atomic<bool> gone{false};
    // Checks 2 to 4 find no route; the device answers once it is back.
    platform->onCheckNeighbour = [&](IPv4Address) {
        const int check = ++checks;
        gone = check >= 2 && check <= 4;
        return gone ? NeighbourCheck::NoRoute : NeighbourCheck::Present;
    };
    platform->onEcho = [&](const FakePlatform::EchoCall& call) {
        if (gone) ++echoesWhileGone;
        return call.payloadSize == 408 && checks > 4;
    };
    AssignmentJob job(heard.Recording(), {}, services);
    job.Start(request);
    EXPECT_EQ(job.Wait(std::chrono::steady_clock::now() + kGenerousWait), SetIPEvent::Success);
    EXPECT_TRUE(job.Stop(kGenerousWaitMs));
    workers.JoinAll();
    EXPECT_EQ(echoesWhileGone, 0u);
    EXPECT_EQ(heard.stages, (std::vector<SetIPStage>{SetIPStage::WaitingForDevice, SetIPStage::WaitingForNetwork,
                                                     SetIPStage::WaitingForDevice}));
    EXPECT_EQ(platform->ArpCalls(), (std::vector<std::string>{"-s 192.168.1.90 02-C0-A7-A1-B2-C3", "-d 192.168.1.90"}));
}

// The kernel dropped the entry: it is set again before the next request,
// and counted.
TEST_F(AssignmentJobTest, PutsBackAnEntryThatHasGone) {
    std::atomic<int> checks{0};
    platform->onCheckNeighbour = [&](IPv4Address) {
        return ++checks == 2 ? NeighbourCheck::Missing : NeighbourCheck::Present;
    };
    platform->onEcho = [&](const FakePlatform::EchoCall& call) { return call.payloadSize == 408 && checks > 2; };
    AssignmentJob job({}, {}, services);
    job.Start(request);
    EXPECT_EQ(job.Wait(std::chrono::steady_clock::now() + kGenerousWait), SetIPEvent::Success);
    EXPECT_TRUE(job.Stop(kGenerousWaitMs));
    workers.JoinAll();
    EXPECT_EQ(job.NetworkReport().restoredEntries, 1u);
    EXPECT_EQ(platform->ArpCalls(), (std::vector<std::string>{"-s 192.168.1.90 02-C0-A7-A1-B2-C3",
                                                              "-s 192.168.1.90 02-C0-A7-A1-B2-C3", "-d 192.168.1.90"}));
}

}  // namespace
