// The job run by the helper program, through the same handle: what the
// helper writes becomes the job's stages and outcome, its diagnostic lines
// join the log, and its end without an outcome is a failure that says why.
#include "assign/AssignmentJob.h"
#include "assign/HelperProtocol.h"

#include "HeardFromJob.h"
#include "WorkerKit.h"
#include "platform/fake/FakeChildProgram.h"
#include "platform/fake/FakePlatform.h"
#include "support/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

const std::string kHelper = "/usr/bin/addrix-cli";

class HelperJobTest : public ::testing::Test {
protected:
    HelperJobTest() {
        request.device = *MacAddress::FromSerialNumber("02C0A7A1B2C3");
        const uint8_t address[4] = {192, 168, 1, 90};
        request.address = IPv4Address::FromBytes(address);
        platform->onStartProgram = [this](const std::string& path, const std::vector<std::string>& arguments) {
            started.push_back(path);
            startArguments = arguments;
            return std::unique_ptr<ChildProgram>(std::make_unique<FakeChildHandle>(child));
        };
        Log::Instance().Configure("QRM", 3, 0, nullptr, nullptr);
    }
    ~HelperJobTest() override { Log::Instance().Configure("", 2, 0, nullptr, nullptr); }

    bool Logged(const std::string& line) const {
        const std::vector<std::string> lines = platform.fake.DebugLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::optional<SetIPEvent> WaitForOutcome(AssignmentJob& job) {
        return job.Wait(std::chrono::steady_clock::now() + kGenerousWait);
    }

    ScopedFakePlatform platform;
    JobServices services{*platform};
    WorkerThreads workers{*platform};
    AssignmentRequest request;
    std::shared_ptr<FakeChildProgram> child = std::make_shared<FakeChildProgram>();
    std::vector<std::string> started;
    std::vector<std::string> startArguments;
    HeardFromJob heard;
};

// The helper runs set for the request, stops when its input ends and writes
// JSON lines; its stages and outcome reach the handle, its diagnostic lines
// the log, and nothing else it says does.
TEST_F(HelperJobTest, TheHelpersLinesBecomeTheJobsStagesAndOutcome) {
    AssignmentJob job(heard.Recording(), kHelper, services);
    job.Start(request);
    ASSERT_EQ(started, std::vector<std::string>{kHelper});
    EXPECT_EQ(startArguments, (std::vector<std::string>{"--verbose", "set", "02C0A7A1B2C3", "192.168.1.90", "--interval",
                                                        "1000", "--timeout", "1260", "--json", "--stop-on-eof"}));
    child->WriteError("QRM:T:SetIP::Run - Set device '02-C0-A7-A1-B2-C3' to ip address '192.168.1.90'");
    child->WriteOutput(R"({"event":"waiting_for_device","serial":"02C0A7A1B2C3","address":"192.168.1.90","seconds":2.1})");
    child->WriteOutput(R"({"event":"device_seen","serial":"02C0A7A1B2C3","kind":"ARP probe","details":"","time":"09:15:02"})");
    child->WriteOutput(R"({"event":"waiting_for_network","serial":"02C0A7A1B2C3","address":"192.168.1.90","seconds":3.0})");
    child->WriteOutput(R"({"event":"network_back","serial":"02C0A7A1B2C3","address":"192.168.1.90","seconds":4.0})");
    child->WriteOutput(R"({"serial":"02C0A7A1B2C3","address":"192.168.1.90","outcome":"assigned","exit":0,"seconds":9.5})");
    child->End({false, 0});
    EXPECT_EQ(WaitForOutcome(job), SetIPEvent::Success);
    EXPECT_TRUE(job.Stop(kGenerousWaitMs));
    workers.JoinAll();
    EXPECT_EQ(heard.Outcomes(), std::vector<SetIPEvent>{SetIPEvent::Success});
    EXPECT_EQ(heard.stages, (std::vector<SetIPStage>{SetIPStage::WaitingForDevice, SetIPStage::WaitingForNetwork,
                                                     SetIPStage::WaitingForDevice}));
    EXPECT_TRUE(Logged("QRM:T:SetIP::Run - Set device '02-C0-A7-A1-B2-C3' to ip address '192.168.1.90'"));
}

// Each outcome the helper can tell, as the dialog hears it.
TEST_F(HelperJobTest, EachOutcomeOfTheHelperIsTheJobsOwn) {
    struct Case {
        const char* line;
        SetIPEvent event;
        SetIPFailure failure;
    } cases[] = {
        {R"({"outcome":"in_use","exit":3})", SetIPEvent::InUse, {}},
        {R"({"outcome":"address_held","exit":6})", SetIPEvent::AddressHeld, {}},
        {R"({"outcome":"failed","exit":1})", SetIPEvent::Failed, {}},
        {R"({"outcome":"failed","exit":1,"message_id":213,"reason":"The system refused: Operation not permitted"})",
         SetIPEvent::Failed, {213, "The system refused: Operation not permitted"}},
        {R"({"outcome":"failed","exit":1,"message_id":217})", SetIPEvent::Failed, {217, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        child = std::make_shared<FakeChildProgram>();
        AssignmentJob job(heard.Recording(), kHelper, services);
        job.Start(request);
        child->WriteOutput(c.line);
        child->End({false, 1});
        EXPECT_EQ(WaitForOutcome(job), c.event);
        EXPECT_EQ(job.Failure().messageId, c.failure.messageId);
        EXPECT_EQ(job.Failure().reason, c.failure.reason);
        EXPECT_TRUE(job.Stop(kGenerousWaitMs));
    }
}

// A helper that ends without an outcome (killed, or stopped by its own
// error) fails the job with message 213 and says how it ended and what it
// wrote of its own.
TEST_F(HelperJobTest, AHelperThatEndsWithoutAnOutcomeFailsTheJobAndSaysHow) {
    struct Case {
        const char* name;
        ProgramExit exit;
        std::vector<std::string> errorLines;
        std::string reason;
    } cases[] = {
        {"killed", {true, 9}, {"QRM:D:Zorvel::Ping - Ping"},
         "The helper " + kHelper + " ended before it had finished: it was killed by signal 9."},
        {"its own error", {false, 1}, {"TARVIK Addrix lacks network rights it needs: CAP_NET_ADMIN.", "", "Run it as root."},
         "The helper " + kHelper + " ended before it had finished: it exited with status 1.\n\nTARVIK Addrix lacks "
         "network rights it needs: CAP_NET_ADMIN.\n\nRun it as root."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        child = std::make_shared<FakeChildProgram>();
        AssignmentJob job(heard.Recording(), kHelper, services);
        job.Start(request);
        for (const std::string& line : c.errorLines) child->WriteError(line);
        child->End(c.exit);
        EXPECT_EQ(WaitForOutcome(job), SetIPEvent::Failed);
        EXPECT_EQ(job.Failure().messageId, 213u);
        EXPECT_EQ(job.Failure().reason, c.reason);
        EXPECT_TRUE(job.Stop(kGenerousWaitMs));
    }
}

// Cancel closes the helper's input; it stops, removes its entry and says
// "cancelled", which is no outcome to report.
TEST_F(HelperJobTest, CancelClosesTheHelpersInputAndReportsNothing) {
    child->onInputClosed = [](FakeChildProgram& program) {
        program.WriteOutput(R"({"outcome":"cancelled","exit":129})");
        program.End({false, 129});
    };
    AssignmentJob job(heard.Recording(), kHelper, services);
    job.Start(request);
    EXPECT_TRUE(job.Stop(kGenerousWaitMs));
    EXPECT_TRUE(child->InputClosed());
    EXPECT_FALSE(child->Killed());
    workers.JoinAll();
    EXPECT_TRUE(heard.Outcomes().empty());
}

// A helper that does not end within the wait may still be removing its
// entry: it is never killed, but left to finish on its own, its input
// closed, and the handle hears nothing of it.
TEST_F(HelperJobTest, AHelperThatDoesNotStopInTimeIsLeftToFinishOnItsOwn) {
    AssignmentJob job(heard.Recording(), kHelper, services);
    job.Start(request);
    EXPECT_FALSE(job.Stop(50));
    EXPECT_TRUE(child->InputClosed());
    EXPECT_FALSE(child->Killed());
    child->WriteOutput(R"({"outcome":"cancelled","exit":129})");
    child->End({false, 129});
    workers.JoinAll();
    EXPECT_FALSE(child->Killed());
    EXPECT_TRUE(heard.Outcomes().empty());
}

// A stop this process did not ask for (a signal from elsewhere, the system
// shutting down) ends the job at once as a failure that says which signal.
TEST_F(HelperJobTest, AStopNotAskedForIsAFailureThatSaysSo) {
    struct Case {
        const char* line;
        ProgramExit exit;
        std::string reason;
    } cases[] = {
        {R"({"outcome":"cancelled","exit":143})", {false, 143},
         "The helper " + kHelper + " ended before it had finished: it was stopped by signal 15."},
        {R"({"outcome":"not_started","exit":130})", {false, 130},
         "The helper " + kHelper + " ended before it had finished: it was stopped by signal 2."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        child = std::make_shared<FakeChildProgram>();
        AssignmentJob job(heard.Recording(), kHelper, services);
        job.Start(request);
        child->WriteOutput(c.line);
        child->End(c.exit);
        EXPECT_EQ(WaitForOutcome(job), SetIPEvent::Failed);
        EXPECT_EQ(job.Failure().messageId, 213u);
        EXPECT_EQ(job.Failure().reason, c.reason);
        EXPECT_TRUE(job.Stop(kGenerousWaitMs));
    }
}

// A handle given up hears nothing more; the helper's input is closed, so
// that it stops on its own.
TEST_F(HelperJobTest, AHandleGivenUpClosesTheHelpersInputAndHearsNothingMore) {
    {
        AssignmentJob job(heard.Recording(), kHelper, services);
        job.Start(request);
    }
    EXPECT_TRUE(child->InputClosed());
    child->WriteOutput(R"({"outcome":"assigned","exit":0})");
    child->End({false, 0});
    workers.JoinAll();
    EXPECT_TRUE(heard.Outcomes().empty());
}

// A helper that cannot be started fails the job at once, saying why: a user
// who may not run it learns how to be allowed to.
TEST_F(HelperJobTest, AHelperThatCannotStartFailsTheJobAtOnce) {
    struct Case {
        uint32_t error;
        std::string reason;
    } cases[] = {
        {2, "The helper " + kHelper + " could not be started: No such file, or directory"},
        {FakePlatform::kPermissionError, "TARVIK Addrix cannot assign addresses for you: its network rights belong to "
                                         "its helper " + kHelper + ", which only members of the group addrix may run."},
    };
    platform->errorMessages[2] = "No such file; or directory";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        platform->onStartProgram = [&c, this](const std::string&, const std::vector<std::string>&) {
            platform->SetLastError(c.error);
            return nullptr;
        };
        AssignmentJob job(heard.Recording(), kHelper, services);
        job.Start(request);
        EXPECT_EQ(job.Reported(), SetIPEvent::Failed);
        EXPECT_EQ(job.Failure().messageId, 213u);
        EXPECT_EQ(job.Failure().reason.rfind(c.reason, 0), 0u) << job.Failure().reason;
    }
}

// Lines the helper might write, or that a broken one might, read safely.
TEST(HelperProtocolTest, ReadsOnlyWhatItKnows) {
    struct Case {
        const char* line;
        size_t kind;  // the variant's index: 0 nothing, 1 stage, 2 outcome, 3 network summary, 4 home answer
    } cases[] = {
        {"", 0},
        {"not json", 0},
        {"[1,2]", 0},
        {R"({"outcome":5})", 0},
        {R"({"outcome":"splendid"})", 0},
        {R"({"event":"device_seen","kind":"ARP probe"})", 0},
        {R"({"event":"waiting_for_device"})", 1},
        {R"({"outcome":"timed_out","exit":4})", 2},
        {R"({"outcome":"failed","message_id":-3})", 2},
        {R"({"event":"network_summary","network_missing_seconds":1.5,"entry_restored":2})", 3},
        {R"({"event":"network_summary","network_missing_seconds":-1,"entry_restored":2})", 0},
        {R"({"event":"network_summary","network_missing_seconds":1e300,"entry_restored":2})", 0},
        {R"({"address":"192.168.1.90","outcome":"found","url":"http://192.168.1.90","exit":0})", 4},
        {R"({"address":"192.168.1.90","outcome":"no_device","exit":5})", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ReadHelperLine(c.line).index(), c.kind);
    }
    const HelperLine failed = ReadHelperLine(R"({"outcome":"failed","message_id":-3,"reason":7})");
    EXPECT_EQ(std::get<HelperOutcome>(failed).failure.messageId, 0u);
    const HelperLine summary =
        ReadHelperLine(R"({"event":"network_summary","network_missing_seconds":1.5,"entry_restored":2})");
    EXPECT_EQ(std::get<HelperNetworkSummary>(summary).report.missingMs, 1500u);
    EXPECT_EQ(std::get<HelperNetworkSummary>(summary).report.restoredEntries, 2u);
}

TEST(HelperProtocolTest, OnlyTheModulesDiagnosticLinesAreLogLines) {
    EXPECT_EQ(HelperLogLevel("QRM:E:SetIP::Run - Refused", "QRM"), kLogError);
    EXPECT_EQ(HelperLogLevel("QRM:T:SetIP::Run - Done", "QRM"), kLogTrace);
    EXPECT_EQ(HelperLogLevel("QRM:D:Thread::Start - Start", "QRM"), kLogDebug);
    EXPECT_EQ(HelperLogLevel("QRM:X:odd", "QRM"), std::nullopt);
    EXPECT_EQ(HelperLogLevel("addrix-cli: cannot read list.csv", "QRM"), std::nullopt);
    EXPECT_EQ(HelperLogLevel("QR", "QRM"), std::nullopt);
}

}  // namespace
