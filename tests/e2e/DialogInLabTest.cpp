// The dialog on the host side of the lab, on the real Linux layer: a user
// types a device's serial number and an address, presses Set IP and waits for
// the outcome. lab_case.sh starts it in the host namespace, names the device
// in ADDRIX_E2E_SERIAL and ADDRIX_E2E_ADDRESS, the job's helper (addrix-cli)
// in ADDRIX_E2E_HELPER (none: the job runs in the dialog's process) and the
// case in GTEST_FILTER, and checks the device's side and the host's
// neighbour table itself.
#include "support/LoggedLinuxPlatform.h"
#include "support/Log.h"
#include "ui/DialogDriver.h"

#include <QtTest/QTest>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The device restarts a few seconds after the job began; the job's own
// pings take a second each.
constexpr int kOutcomeWaitMs = 60000;
// After the outcome the job still removes the neighbour entry.
constexpr int kJobEndWaitMs = 10000;

// The attempt's time in the dialog: 20 minutes.
constexpr uint32_t kAttemptTimeMs = 1200000;

std::string FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The processes this one started that run `program`, by /proc.
std::vector<pid_t> ChildrenRunning(const std::string& program) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (comm) state ppid ...": the name may hold spaces and brackets.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        std::error_code linkError;
        const auto exe = std::filesystem::read_symlink(entry.path() / "exe", linkError);
        if (parent == ::getpid() && !linkError && exe.filename() == program)
            children.push_back(std::stoi(entry.path().filename().string()));
    }
    return children;
}

class DialogInLab : public ::testing::Test, public DialogDriver {
protected:
    DialogServices Services() override { return DialogServices(platform); }

    void SetUp() override {
        serial = FromEnvironment("ADDRIX_E2E_SERIAL");
        address = FromEnvironment("ADDRIX_E2E_ADDRESS");
        ASSERT_FALSE(serial.empty() || address.empty())
            << "started by tests/e2e/lab_case.sh, which sets ADDRIX_E2E_SERIAL and ADDRIX_E2E_ADDRESS";
        helper = FromEnvironment("ADDRIX_E2E_HELPER");
        platform.SetJobHelperPath(helper);
        Log::Instance().Configure("QRM", 3, 0, nullptr, nullptr);
    }

    void TearDown() override {
        Close();
        if (helper.empty()) {
            // The job's worker logs through the platform until it has deleted the job.
            if (HasLine("QRM:D:Thread::Start - Start")) {
                EXPECT_TRUE(WaitForLine("QRM:D:Thread::~Thread - Delete", kJobEndWaitMs))
                    << "the job's worker lives on";
            }
        } else {
            EXPECT_TRUE(QTest::qWaitFor([] { return ChildrenRunning("addrix-cli").empty(); }, kJobEndWaitMs))
                << "the helper lives on";
        }
        if (HasFailure())
            for (const std::string& line : platform.DebugLines()) std::cerr << line << '\n';
        Log::Instance().Configure("", 2, 0, nullptr, nullptr);
    }

    bool HasLine(const std::string& line) const {
        const auto lines = platform.DebugLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Runs the event loop until `line` has been logged, at most `timeoutMs`.
    bool WaitForLine(const std::string& line, int timeoutMs) {
        return QTest::qWaitFor([&] { return HasLine(line); }, timeoutMs);
    }

    // Types the device's values and presses Set IP; the job runs.
    void StartAttempt() {
        Open();
        Type(QString::fromStdString(serial), QString::fromStdString(address));
        ASSERT_EQ(controls().serialNumberEdit->text().toStdString(), serial);
        ASSERT_EQ(controls().ipAddressCtrl->Text().toStdString(), address);
        QTest::mouseClick(controls().setIPButton, Qt::LeftButton);
        ASSERT_TRUE(dialog->Behaviour().IsBusy());
    }

    // Waits until the job has found the address free, set the entry and
    // sent its first ping to the device (with its 408 bytes).
    bool WaitForDevicePings() {
        const std::string ping = "Zorvel::Ping - Ping '" + address + "', timeout 1000, size 408";
        return QTest::qWaitFor(
            [&] {
                const auto lines = platform.DebugLines();
                return std::any_of(lines.begin(), lines.end(),
                                   [&](const std::string& line) { return line.find(ping) != std::string::npos; });
            },
            kOutcomeWaitMs);
    }

    bool WaitForOutcomeBox() {
        return QTest::qWaitFor([this] { return !boxes.shown.empty(); }, kOutcomeWaitMs);
    }

    LoggedLinuxPlatform platform;
    std::string serial;
    std::string address;
    std::string helper;
};

TEST_F(DialogInLab, TheSetIPButtonAssignsTheDeviceAndReportsSuccess) {
    Open();
    Type(QString::fromStdString(serial), QString::fromStdString(address));
    ASSERT_EQ(controls().serialNumberEdit->text().toStdString(), serial);
    ASSERT_EQ(controls().ipAddressCtrl->Text().toStdString(), address);
    ASSERT_EQ(controls().setIPButton->text(), "&Set IP");

    QTest::mouseClick(controls().setIPButton, Qt::LeftButton);
    ASSERT_TRUE(dialog->Behaviour().IsBusy());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.shown.empty(); }, kOutcomeWaitMs)) << "no outcome shown";

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "The IP address " + address + " was successfully assigned\nto " + serial +
                                       ".\n\nClick the View Home Page button to access the device's home page and "
                                       "to configure other network settings.");
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(boxes.shown[0].caption, "Addrix");
    EXPECT_FALSE(dialog->Behaviour().IsBusy());
    EXPECT_TRUE(controls().homePageButton->isDefault());
    // The job removes its neighbour entry after telling of the success.
    EXPECT_TRUE(WaitForLine("QRM:T:SetIP::Run - Done", kJobEndWaitMs));
}

TEST_F(DialogInLab, AnAddressInUseIsReportedAndNothingIsChanged) {
    StartAttempt();
    ASSERT_TRUE(WaitForOutcomeBox()) << "no outcome shown";
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.rfind("The IP address " + address + " is already in use.", 0), 0u)
        << boxes.shown[0].text;
    EXPECT_FALSE(dialog->Behaviour().IsBusy());
    EXPECT_TRUE(controls().setIPButton->isEnabled());
}

TEST_F(DialogInLab, CancelStopsTheJobWhileItWaitsForTheDevice) {
    StartAttempt();
    ASSERT_TRUE(WaitForDevicePings()) << "the job never pinged the device";
    ASSERT_EQ(controls().exitButton->text(), "&Cancel");
    controls().exitButton->click();
    EXPECT_FALSE(dialog->Behaviour().IsBusy());
    EXPECT_TRUE(boxes.shown.empty()) << "a cancel is not an outcome to report";
    EXPECT_EQ(controls().exitButton->text(), "E&xit");
    // The dialog waited for the job, which removed its entry before it ended.
    EXPECT_TRUE(ChildrenRunning("addrix-cli").empty());
}

TEST_F(DialogInLab, TheAttemptTimesOutAfterItsTwentyMinutes) {
    StartAttempt();
    ASSERT_TRUE(WaitForDevicePings()) << "the job never pinged the device";
    platform.tickSkip = kAttemptTimeMs;
    ASSERT_TRUE(WaitForOutcomeBox()) << "no time-out shown";
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.rfind("Failed to assign IP address " + address + " to " + serial + ".", 0), 0u)
        << boxes.shown[0].text;
    EXPECT_FALSE(dialog->Behaviour().IsBusy());
    EXPECT_TRUE(ChildrenRunning("addrix-cli").empty());
}

TEST_F(DialogInLab, AHelperKilledMidRunEndsTheAttemptAsFailed) {
    ASSERT_FALSE(helper.empty()) << "this case needs the job's helper";
    StartAttempt();
    ASSERT_TRUE(WaitForDevicePings()) << "the job never pinged the device";
    const std::vector<pid_t> helpers = ChildrenRunning("addrix-cli");
    ASSERT_EQ(helpers.size(), 1u);
    ASSERT_EQ(::kill(helpers[0], SIGKILL), 0);
    ASSERT_TRUE(WaitForOutcomeBox()) << "no failure shown";
    ASSERT_EQ(boxes.shown.size(), 1u);
    const std::string& text = boxes.shown[0].text;
    EXPECT_EQ(text.rfind("The IP address " + address + " could not be bound to " + serial, 0), 0u) << text;
    EXPECT_NE(text.find("The helper " + helper + " ended before it had finished: it was killed by signal 9."),
              std::string::npos)
        << text;
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Exclamation);
    EXPECT_FALSE(dialog->Behaviour().IsBusy());
}

// A helper slowed down (stopped for 5 s) while the dialog cancels is waited
// for, never killed: it goes on, removes its entry and ends.
TEST_F(DialogInLab, CancelWaitsForAHelperSlowedDown) {
    ASSERT_FALSE(helper.empty()) << "this case needs the job's helper";
    StartAttempt();
    ASSERT_TRUE(WaitForDevicePings()) << "the job never pinged the device";
    const std::vector<pid_t> helpers = ChildrenRunning("addrix-cli");
    ASSERT_EQ(helpers.size(), 1u);
    ASSERT_EQ(::kill(helpers[0], SIGSTOP), 0);
    std::thread resume([pid = helpers[0]] {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        ::kill(pid, SIGCONT);
    });
    controls().exitButton->click();
    resume.join();
    EXPECT_FALSE(dialog->Behaviour().IsBusy());
    EXPECT_TRUE(boxes.shown.empty()) << "a cancel is not an outcome to report";
    EXPECT_TRUE(ChildrenRunning("addrix-cli").empty());
}

// A stop the dialog did not ask for (a signal from elsewhere) ends the
// attempt at once as a failure that says so.
TEST_F(DialogInLab, AHelperStoppedFromOutsideEndsTheAttemptAsFailed) {
    ASSERT_FALSE(helper.empty()) << "this case needs the job's helper";
    StartAttempt();
    ASSERT_TRUE(WaitForDevicePings()) << "the job never pinged the device";
    const std::vector<pid_t> helpers = ChildrenRunning("addrix-cli");
    ASSERT_EQ(helpers.size(), 1u);
    ASSERT_EQ(::kill(helpers[0], SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.shown.empty(); }, kJobEndWaitMs)) << "no failure shown";
    ASSERT_EQ(boxes.shown.size(), 1u);
    const std::string& text = boxes.shown[0].text;
    EXPECT_EQ(text.rfind("The IP address " + address + " could not be bound to " + serial, 0), 0u) << text;
    EXPECT_NE(text.find("The helper " + helper + " ended before it had finished: it was stopped by signal 15."),
              std::string::npos)
        << text;
    EXPECT_FALSE(dialog->Behaviour().IsBusy());
}

}  // namespace
