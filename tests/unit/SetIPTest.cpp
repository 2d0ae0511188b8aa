/*
 * Drives SetIP jobs against a fake platform and checks what each run leaves behind: listener
 * events, echo payloads, ARP commands, address locks and log lines. SetIPTest starts a job with a
 * recording listener and, on teardown, opens the echo gate, cancels and releases any job still
 * held, and joins the worker threads. ScriptedEcho answers the fake's echo callbacks and can hold
 * one request at a gate, so a test can cancel or release a job mid-run. Whole runs are replayed
 * from a table of paths. The ending tests each vary one platform condition, and the last suites
 * check MAC formatting and a shorter echo interval.
 */
#include "WorkerKit.h"
#include "assign/SetIP.h"
#include "platform/fake/FakePlatform.h"
#include "support/Log.h"
#include "support/StringIds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace {

using ::testing::Contains;
using ::testing::Not;
using ::testing::HasSubstr;

constexpr char kSerialNumber[] = "0A1B2C3D4E5F";
constexpr char kAddress[] = "192.168.0.90";
// The ARP arguments the fake records: an add pairs the address with the serial number as
// FormatMacAddress formats it, and a delete names only the address.
constexpr char kArpAdd[] = "-s 192.168.0.90 0A-1B-2C-3D-4E-5F";
constexpr char kArpDelete[] = "-d 192.168.0.90";

// Answers the job's echo requests by their number, counted from 1: requests
// from `answerFrom` on are answered (0: none), and request `holdAt` waits at
// the gate until the test opens it (0: none).
class ScriptedEcho {
public:
    // Resets the count so numbering starts again at 1. Call it before the job starts, because
    // Answer reads the settings on every request.
    void Program(int answerFrom, int holdAt) {
        std::lock_guard<std::mutex> lock(mutex_);
        answerFrom_ = answerFrom;
        holdAt_ = holdAt;
        requests_ = 0;
    }

    // Copies the settings under the lock and waits at the gate only after releasing it, so a held
    // request never blocks Program or a concurrent request. For example, after Program(7, 0)
    // requests 1 to 6 go unanswered and request 7 onward are answered.
    bool Answer() {
        int number, answerFrom, holdAt;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            number = ++requests_;
            answerFrom = answerFrom_;
            holdAt = holdAt_;
        }
        if (number == holdAt) gate.Pass();
        // With answerFrom 0 the first test fails, so no request is answered.
        return answerFrom > 0 && number >= answerFrom;
    }

    // Public so a test can wait for the held request to arrive and then open the gate.
    Gate gate;

private:
    std::mutex mutex_;
    int answerFrom_ = 0;
    int holdAt_ = 0;
    int requests_ = 0;
};

// Keeps the events it hears; never claims one.
class RecordingListener : public SetIPListener {
public:
    bool OnEvent(SetIPEvent event, uintptr_t) override {
        // Events arrive on the job's worker thread, so both the writer and the reader lock.
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
        return false;
    }

    // Returns a copy, so callers compare without holding the lock.
    std::vector<SetIPEvent> Events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<SetIPEvent> events_;
};

class SetIPTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The "QRM" prefix configured here is the one every expected log line carries.
        Log::Instance().Configure("QRM", 3, 0, nullptr, nullptr);
        // Routes every echo the job sends through ScriptedEcho.
        platform->onEcho = [this](const FakePlatform::EchoCall&) { return echo.Answer(); };
    }

    void TearDown() override {
        // Opens the gate first, so a worker held at it can finish; otherwise Cancel and JoinAll
        // could wait forever.
        echo.gate.Open();
        if (job) {
            job->Cancel();
            ReleaseJob();
        }
        workers.JoinAll();
        Log::Instance().Configure("", 2, 0, nullptr, nullptr);
    }

    // Starts a job for the test device, with `listener` registered.
    void StartJob() {
        // The listener is added before Set, because a failed start reports Failed from inside Set,
        // as FailedStartNeverRunsFailsAtOnceAndIsDeletedByDestroy shows.
        job = new SetIP(services);
        job->AddListener(&listener, 0);
        job->Set(kSerialNumber, kAddress);
    }

    // Gives the job up as its user does.
    void ReleaseJob() {
        // The listener is removed before Destroy. Destroy deletes a stopped job at once but leaves
        // a running one to its worker, as DestroyWhileRunRunsLeavesTheJobToItsWorker shows.
        // Nulling `job` keeps TearDown from releasing it a second time.
        job->RemoveListener(&listener);
        job->Destroy();
        job = nullptr;
    }

    // Keeps the recorded debug lines that contain `part`, in their recorded order.
    std::vector<std::string> LinesContaining(const std::string& part) const {
        std::vector<std::string> lines;
        for (const std::string& line : platform.fake.DebugLines())
            if (line.find(part) != std::string::npos) lines.push_back(line);
        return lines;
    }

    // The payload sizes of the echo requests, after checking that each went
    // to the job's address with a time-out of 1000 ms.
    std::vector<size_t> EchoPayloads() const {
        std::vector<size_t> payloads;
        for (const FakePlatform::EchoCall& call : platform.fake.EchoCalls()) {
            EXPECT_EQ(call.address, Platform::System().InetAddr(kAddress));
            EXPECT_EQ(call.timeoutMs, 1000u);
            payloads.push_back(call.payloadSize);
        }
        return payloads;
    }

    // Declared first, so it is built before and destroyed after the services and workers built
    // from it.
    ScopedFakePlatform platform;
    JobServices services{*platform};
    // JoinAll waits for the job threads, so the records are complete before they are checked.
    WorkerThreads workers{*platform};
    ScriptedEcho echo;
    RecordingListener listener;
    SetIP* job = nullptr;
};

// One way through the job, and everything it leaves behind.
struct JobPath {
    const char* name;
    int answerFrom;  // the first echo request that is answered; 0: none
    int cancelAt;    // the echo request during which the job is cancelled; 0: none
    // The payload size of each echo request, in the order sent.
    std::vector<size_t> payloads;
    std::vector<std::string> arpCalls;
    std::vector<SetIPEvent> events;
    // The debug lines expected to contain "SetIP::", in order.
    std::vector<std::string> jobLines;
};

void PrintTo(const JobPath& path, std::ostream* out) { *out << path.name; }

// Concatenates the parts in order, so expected logs can be built from the shared pieces below.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> lines;
    for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

const std::vector<std::string> kStart = {
    "QRM:T:SetIP::Set - Set '0A1B2C3D4E5F', to '192.168.0.90'",
    "QRM:T:SetIP::Run - Test ip address '192.168.0.90'",
};
const std::vector<std::string> kTestPing = {"QRM:D:SetIP::MultiPing - Ping '192.168.0.90'"};
// Each run sends five test pings before it decides whether the address is free.
const std::vector<std::string> kFiveTestPings = Join({kTestPing, kTestPing, kTestPing, kTestPing, kTestPing});
const std::vector<std::string> kFree = {
    "QRM:T:SetIP::MultiPing - No response for '192.168.0.90'",
    "QRM:T:SetIP::Run - Address '192.168.0.90' is available, set '0A-1B-2C-3D-4E-5F' to this address",
};
const std::vector<std::string> kCancel = {"QRM:T:SetIP::Cancel - Cancel"};
const std::vector<std::string> kDone = {"QRM:T:SetIP::Run - Done"};

// Each path runs its echoes through ScriptedEcho. DeviceAnswersTheSecondAssignmentPing answers
// from request 7: requests 1 to 5 are the test pings (payload 0), 6 is the first assignment ping
// (0) and 7 the second (408), which brings Success followed by the add and delete of the entry.
// CancelDuringTheAssignmentLoop holds request 8 (payload 479) and cancels it: no event, yet the
// entry is still deleted.
const JobPath kJobPaths[] = {
    {"AddressInUse", 1, 0, {0}, {}, {SetIPEvent::InUse},
     Join({kStart, kTestPing,
           {"QRM:T:SetIP::MultiPing - '192.168.0.90' exists",
            "QRM:E:SetIP::Run - Address '192.168.0.90' is already in use, cannot use address"}})},
    {"DeviceAnswersTheSecondAssignmentPing", 7, 0, {0, 0, 0, 0, 0, 0, 408}, {kArpAdd, kArpDelete},
     {SetIPEvent::Success},
     Join({kStart, kFiveTestPings, kFree,
           {"QRM:T:SetIP::Run - IPSet device '0A-1B-2C-3D-4E-5F' is set to '192.168.0.90'"}, kDone})},
    // An interrupted check proves nothing: no entry at all.
    {"CancelDuringTheTestPings", 0, 2, {0, 0}, {}, {},
     Join({kStart, kTestPing, kTestPing, kCancel, {"QRM:T:SetIP::MultiPing - No response for '192.168.0.90'"},
           kDone})},
    {"CancelDuringTheAssignmentLoop", 0, 8, {0, 0, 0, 0, 0, 0, 408, 479}, {kArpAdd, kArpDelete}, {},
     Join({kStart, kFiveTestPings, kFree, kCancel, kDone})},
};

class SetIPPathTest : public SetIPTest, public ::testing::WithParamInterface<JobPath> {};

TEST_P(SetIPPathTest, FollowsItsPath) {
    const JobPath& path = GetParam();
    // cancelAt doubles as the request to hold, so the cancel lands while that request is
    // outstanding.
    echo.Program(path.answerFrom, path.cancelAt);
    StartJob();
    if (path.cancelAt != 0) {
        ASSERT_TRUE(echo.gate.WaitForArrival());
        job->Cancel();
        // Opened only after Cancel, so the job sees the cancel once the held request returns.
        echo.gate.Open();
    }
    ASSERT_TRUE(job->WaitForStoped(kGenerousWaitMs));
    ReleaseJob();
    workers.JoinAll();

    EXPECT_EQ(listener.Events(), path.events);
    EXPECT_EQ(EchoPayloads(), path.payloads);
    EXPECT_EQ(platform->ArpCalls(), path.arpCalls);
    EXPECT_EQ(LinesContaining("SetIP::"), path.jobLines);
    // The Delete line coming last shows that the job was deleted only after all of its work was
    // logged.
    EXPECT_EQ(platform->DebugLines().back(), "QRM:D:Thread::~Thread - Delete");
}

INSTANTIATE_TEST_SUITE_P(Paths, SetIPPathTest, ::testing::ValuesIn(kJobPaths),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetIPTest, AssignmentPayloadsCycleAndStartAgainForEveryJob) {
    // Thirteen requests: five test pings, then assignment pings answered at the eighth, whose
    // payloads cycle 0, 408, 479.
    echo.Program(5 + 8, 0);
    StartJob();
    ASSERT_TRUE(job->WaitForStoped(kGenerousWaitMs));
    ReleaseJob();
    EXPECT_EQ(EchoPayloads(), (std::vector<size_t>{0, 0, 0, 0, 0, 0, 408, 479, 0, 408, 479, 0, 408}));

    // Clears the first job's records, so EchoPayloads sees only the second job.
    platform->ClearRecords();
    echo.Program(5 + 2, 0);
    StartJob();
    ASSERT_TRUE(job->WaitForStoped(kGenerousWaitMs));
    ReleaseJob();
    // The second job starts its cycle at 0 again, so the cycle position is not carried over
    // between jobs.
    EXPECT_EQ(EchoPayloads(), (std::vector<size_t>{0, 0, 0, 0, 0, 0, 408}));
}

TEST_F(SetIPTest, FailedStartNeverRunsFailsAtOnceAndIsDeletedByDestroy) {
    // A refused thread start makes Set fail before any echo is sent. Failed is heard at once,
    // WaitForStoped(0) succeeds, and Destroy deletes the job on the spot.
    platform->onStartThread = [](std::function<void()>&) { return false; };
    StartJob();
    EXPECT_EQ(listener.Events(), std::vector<SetIPEvent>{SetIPEvent::Failed});
    EXPECT_TRUE(job->WaitForStoped(0));
    ReleaseJob();

    EXPECT_TRUE(platform->EchoCalls().empty());
    EXPECT_EQ(platform->DebugLines(), (std::vector<std::string>{
                                          "QRM:D:Thread::Thread - Create",
                                          "QRM:T:SetIP::Set - Set '0A1B2C3D4E5F', to '192.168.0.90'",
                                          "QRM:D:Thread::Start - Start",
                                          "QRM:E:Thread::Start - Failed to start thread",
                                          "QRM:D:Thread::WaitForStoped - Stoped",
                                          "QRM:D:Thread::~Thread - Delete",
                                      }));
}

TEST_F(SetIPTest, DestroyWhileRunRunsLeavesTheJobToItsWorker) {
    // The first request is both answered and held, so the job is still in Run when it is released.
    echo.Program(1, 1);
    StartJob();
    ASSERT_TRUE(echo.gate.WaitForArrival());
    ReleaseJob();
    // The job is not deleted while its worker still holds it.
    EXPECT_THAT(platform->DebugLines(), Not(Contains("QRM:D:Thread::~Thread - Delete")));

    echo.gate.Open();
    workers.JoinAll();
    // The listener was removed before the run ended, so the in-use result appears only in the log.
    EXPECT_TRUE(listener.Events().empty());
    EXPECT_THAT(platform->DebugLines(),
                Contains("QRM:E:SetIP::Run - Address '192.168.0.90' is already in use, cannot use address"));
    EXPECT_EQ(platform->DebugLines().back(), "QRM:D:Thread::~Thread - Delete");
}

const IPv4Address kTarget(Platform::System().InetAddr(kAddress));
// The bytes of kSerialNumber; kOtherMac stands for a different device.
const MacAddress kDeviceMac(MacAddress::Bytes{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F});
const MacAddress kOtherMac(MacAddress::Bytes{0x02, 0x00, 0x00, 0x00, 0x00, 0x01});

// Runs one job to its end and gives it up.
class SetIPEndingTest : public SetIPTest {
protected:
    void RunJob(const char* serialNumber = kSerialNumber) {
        job = new SetIP(services);
        job->AddListener(&listener, 0);
        job->Set(serialNumber, kAddress);
        ASSERT_TRUE(job->WaitForStoped(kGenerousWaitMs));
        ReleaseJob();
        workers.JoinAll();
    }

    // Runs one job with a listener of its own, the records cleared first:
    // the events it heard.
    std::vector<SetIPEvent> RunFreshJob(const char* serialNumber, uint32_t intervalMs = SetIP::kEchoWindowMs) {
        platform->ClearRecords();
        RecordingListener fresh;
        job = new SetIP(services);
        job->AddListener(&fresh, 0);
        job->Set(serialNumber, kAddress, intervalMs);
        EXPECT_TRUE(job->WaitForStoped(kGenerousWaitMs));
        job->RemoveListener(&fresh);
        job->Destroy();
        job = nullptr;
        workers.JoinAll();
        return fresh.Events();
    }
};

TEST_F(SetIPEndingTest, AHeldAddressIsRefusedBeforeAnyProbe) {
    // An address the fake reports as held elsewhere, in network order, gives AddressHeld before
    // any echo, probe or ARP call.
    platform->addressesHeldElsewhere.insert(kTarget.GetNetworkOrder());
    RunJob();
    EXPECT_EQ(listener.Events(), std::vector<SetIPEvent>{SetIPEvent::AddressHeld});
    EXPECT_TRUE(platform->EchoCalls().empty());
    EXPECT_TRUE(platform->ArpProbes().empty());
    EXPECT_TRUE(platform->ArpCalls().empty());
    EXPECT_THAT(platform->DebugLines(),
                Contains("QRM:E:SetIP::Run - Address '192.168.0.90' is held by another run, cannot use address"));
}

// A lock the system refuses (its folder closed to the user) is no other
// run's: the job fails, tells why, and touches nothing.
TEST_F(SetIPEndingTest, ALockThatCannotBeHadFailsWithTheSystemsReason) {
    // The reason is built as "The system refused: " followed by the system's message for that
    // error number.
    platform->lockError = 13;
    platform->errorMessages[13] = "Permission denied";
    job = new SetIP(services);
    job->AddListener(&listener, 0);
    job->Set(kSerialNumber, kAddress);
    ASSERT_TRUE(job->WaitForStoped(kGenerousWaitMs));
    const SetIPFailure failure = job->Failure();
    ReleaseJob();
    workers.JoinAll();
    EXPECT_EQ(listener.Events(), std::vector<SetIPEvent>{SetIPEvent::Failed});
    EXPECT_EQ(failure.messageId, kIdsNeighbourEntryFailed);
    EXPECT_EQ(failure.reason, "The system refused: Permission denied");
    EXPECT_TRUE(platform->EchoCalls().empty());
    EXPECT_TRUE(platform->ArpProbes().empty());
    EXPECT_TRUE(platform->ArpCalls().empty());
    EXPECT_THAT(platform->DebugLines(), Contains("QRM:E:SetIP::Run - Cannot lock address '192.168.0.90', error 13"));
}

TEST_F(SetIPEndingTest, TheJobHoldsItsAddressForItsWholeRun) {
    std::vector<std::set<uint32_t>> lockedAtEachEcho;
    // Answers the seventh echo: five test pings, then the second assignment ping, which ends the
    // run with Success.
    platform->onEcho = [&](const FakePlatform::EchoCall&) {
        lockedAtEachEcho.push_back(platform->LockedAddresses());
        return lockedAtEachEcho.size() == 7;
    };
    std::set<uint32_t> lockedAtRemoval;
    platform->onRemoveNeighbour = [&](IPv4Address) {
        lockedAtRemoval = platform->LockedAddresses();
        return true;
    };
    RunJob();
    EXPECT_EQ(listener.Events(), std::vector<SetIPEvent>{SetIPEvent::Success});
    ASSERT_EQ(lockedAtEachEcho.size(), 7u);
    for (const auto& locked : lockedAtEachEcho) EXPECT_EQ(locked, std::set<uint32_t>{kTarget.GetNetworkOrder()});
    EXPECT_EQ(lockedAtRemoval, std::set<uint32_t>{kTarget.GetNetworkOrder()});
    // The lock is gone once the run ends.
    EXPECT_TRUE(platform->LockedAddresses().empty());
}

TEST_F(SetIPEndingTest, TwoJobsForOneAddressCannotBothRun) {
    // The first job is held at its first echo, never answered, and keeps the address locked;
    // TearDown later opens the gate and cancels it.
    echo.Program(0, 1);
    StartJob();
    ASSERT_TRUE(echo.gate.WaitForArrival());
    RecordingListener second;
    SetIP* other = new SetIP(services);
    other->AddListener(&second, 0);
    // The second job is refused with AddressHeld and sends no echo of its own.
    other->Set("02C0A7A1B2C3", kAddress);
    ASSERT_TRUE(other->WaitForStoped(kGenerousWaitMs));
    other->RemoveListener(&second);
    // `other` has already stopped, so Destroy can delete it; its local listener is removed first.
    other->Destroy();
    EXPECT_EQ(second.Events(), std::vector<SetIPEvent>{SetIPEvent::AddressHeld});
    EXPECT_EQ(platform->EchoCalls().size(), 1u);  // only the first job's
}

TEST_F(SetIPEndingTest, AnOrphanedEntryIsRemovedBeforeTheCheck) {
    const IPv4Address elsewhere(Platform::System().InetAddr("192.168.0.91"));
    // Only the entry for the job's own address is deleted, before the first echo. The echo is
    // answered, so the run ends InUse.
    platform->SetOwnNeighbours({{kTarget, kOtherMac, "eth0"}, {elsewhere, kOtherMac, "eth0"}});
    size_t entriesAtFirstEcho = 0;
    platform->onEcho = [&](const FakePlatform::EchoCall&) {
        if (platform->EchoCalls().size() == 1) entriesAtFirstEcho = platform->OwnNeighbours().size();
        return true;
    };
    RunJob();
    EXPECT_EQ(listener.Events(), std::vector<SetIPEvent>{SetIPEvent::InUse});
    EXPECT_EQ(platform->ArpCalls(), std::vector<std::string>{kArpDelete});
    EXPECT_EQ(entriesAtFirstEcho, 1u);  // the other address's entry is another run's
    EXPECT_THAT(platform->DebugLines(),
                Contains("QRM:T:SetIP::RemoveOrphanedEntry - Removing orphaned entry '192.168.0.90' for "
                         "'02-00-00-00-00-01' on 'eth0'"));
}

TEST_F(SetIPEndingTest, AForeignArpAnswerMeansInUse) {
    // The probe reports the device's MAC and a foreign one. After the five test pings the address
    // is in use, and no entry is added.
    platform->onProbeArp = [](IPv4Address, CancelEvent*) { return ArpProbeResult{ArpProbeResult::Status::Done, {kDeviceMac, kOtherMac}}; };
    RunJob();
    EXPECT_EQ(listener.Events(), std::vector<SetIPEvent>{SetIPEvent::InUse});
    EXPECT_EQ(platform->EchoCalls().size(), 5u);
    EXPECT_EQ(platform->ArpProbes(), std::vector<IPv4Address>{kTarget});
    EXPECT_TRUE(platform->ArpCalls().empty());
    EXPECT_THAT(platform->DebugLines(),
                Contains("QRM:E:SetIP::Run - Address '192.168.0.90' is already in use, cannot use address"));
}

TEST_F(SetIPEndingTest, TheDevicesOwnArpAnswerIsLoggedAndTheJobGoesOn) {
    // A probe answered only by the device's own MAC is logged. The first assignment ping (request
    // 6) is answered, so the run succeeds.
    platform->onProbeArp = [](IPv4Address, CancelEvent*) { return ArpProbeResult{ArpProbeResult::Status::Done, {kDeviceMac}}; };
    echo.Program(6, 0);
    RunJob();
    EXPECT_EQ(listener.Events(), std::vector<SetIPEvent>{SetIPEvent::Success});
    EXPECT_EQ(platform->ArpCalls(), (std::vector<std::string>{kArpAdd, kArpDelete}));
    EXPECT_THAT(platform->DebugLines(),
                Contains("QRM:T:SetIP::ProbeWithArp - Device '0A-1B-2C-3D-4E-5F' already answers for '192.168.0.90'"));
}

// A probe that never went out proves nothing: the address is not known to
// be free, so no entry is added and the failure names the missing check.
TEST_F(SetIPEndingTest, AProbeThatCannotBeSentIsNoProofTheAddressIsFree) {
    // A probe that was NotSent fails the job even though the pings found the address free.
    platform->onProbeArp = [](IPv4Address, CancelEvent*) { return ArpProbeResult{ArpProbeResult::Status::NotSent, {}}; };
    echo.Program(6, 0);
    RunJob();
    EXPECT_EQ(listener.Events(), std::vector<SetIPEvent>{SetIPEvent::Failed});
    EXPECT_TRUE(platform->ArpCalls().empty());
    EXPECT_THAT(platform->DebugLines(),
                Contains("QRM:E:SetIP::Run - The ARP probe for '192.168.0.90' could not be sent, cannot use address"));
}

// Where no echo request can be sent, five unanswered test pings are no
// proof either.
TEST_F(SetIPEndingTest, NoEchoSocketIsNoProofTheAddressIsFree) {
    // Without echo rights the job fails before sending any echo.
    platform->rights.canSendEcho = false;
    RunJob();
    EXPECT_EQ(listener.Events(), std::vector<SetIPEvent>{SetIPEvent::Failed});
    EXPECT_TRUE(platform->EchoCalls().empty());
    EXPECT_THAT(platform->DebugLines(),
                Contains("QRM:E:SetIP::Run - Cannot send echo requests, cannot check address '192.168.0.90'"));
    EXPECT_TRUE(platform->ArpCalls().empty());
}

TEST_F(SetIPEndingTest, ACancelDuringTheArpProbeAddsNoEntry) {
    // Cancels from inside the probe and checks that the cancel event handed to the probe has
    // already fired. No event and no ARP call follow.
    platform->onProbeArp = [this](IPv4Address, CancelEvent* cancel) {
        job->Cancel();
        EXPECT_TRUE(cancel != nullptr && cancel->IsFired());
        return ArpProbeResult{ArpProbeResult::Status::Cancelled, {}};
    };
    RunJob();
    EXPECT_TRUE(listener.Events().empty());
    EXPECT_TRUE(platform->ArpCalls().empty());
}

TEST_F(SetIPEndingTest, AnEntryThatCannotBeAddedFailsAtOnce) {
    // The add is refused: one add is recorded, no assignment ping is sent, and no delete follows.
    platform->onSetNeighbour = [](IPv4Address, const MacAddress&) { return false; };
    RunJob();
    EXPECT_EQ(listener.Events(), std::vector<SetIPEvent>{SetIPEvent::Failed});
    EXPECT_EQ(platform->EchoCalls().size(), 5u);  // the test pings, and no assignment ping
    EXPECT_EQ(platform->ArpCalls(), std::vector<std::string>{kArpAdd});
    EXPECT_THAT(platform->DebugLines(), Contains("QRM:E:Zorvel::ArpAdd - arp failed"));
}

// Someone else's entry for the address fails the job at once, naming that
// entry after the plain failure, whether it is there before the check (no
// probe is sent) or appears while the address is checked (the set is
// refused). Nothing removes it. The whole run uses one neighbour session.
TEST_F(SetIPEndingTest, AForeignEntryFailsTheJobAndIsNamed) {
    const ForeignNeighbourEntry foreign{kTarget, kOtherMac, "noarp", "eth1"};
    // There before: the job fails before any echo and makes no ARP call. Appearing during the
    // check: the probe callback adds the entry, and the following add is recorded and then
    // refused. Records and foreign entries are cleared on each pass.
    for (const bool appearsDuringTheCheck : {false, true}) {
        SCOPED_TRACE(appearsDuringTheCheck ? "appears during the check" : "there before");
        platform->ClearRecords();
        platform->foreignNeighbours.clear();
        if (appearsDuringTheCheck) {
            platform->onProbeArp = [&](IPv4Address, CancelEvent*) {
                platform->foreignNeighbours.push_back(foreign);
                return ArpProbeResult{};
            };
        } else {
            // Clears the callback left from any earlier pass, so the probe uses the fake's
            // default.
            platform->onProbeArp = nullptr;
            platform->foreignNeighbours.push_back(foreign);
        }
        const int sessionsBefore = platform->NeighbourSessionsOpened();
        job = new SetIP(services);
        job->AddListener(&listener, 0);
        job->Set(kSerialNumber, kAddress);
        ASSERT_TRUE(job->WaitForStoped(kGenerousWaitMs));
        const SetIPFailure failure = job->Failure();
        ReleaseJob();
        workers.JoinAll();
        EXPECT_EQ(listener.Events().back(), SetIPEvent::Failed);
        EXPECT_EQ(failure.messageId, kIdsNeighbourEntryFailed);
        EXPECT_THAT(failure.reason, HasSubstr("entry for 192.168.0.90 that is not TARVIK Addrix's: "
                                              "192.168.0.90 at 02-00-00-00-00-01 on eth1 (noarp)."));
        EXPECT_EQ(platform->EchoCalls().empty(), !appearsDuringTheCheck);
        EXPECT_EQ(platform->ArpCalls(),
                  appearsDuringTheCheck ? std::vector<std::string>{kArpAdd} : std::vector<std::string>{});
        // Each run opens exactly one neighbour session in both cases.
        EXPECT_EQ(platform->NeighbourSessionsOpened(), sessionsBefore + 1);
        EXPECT_THAT(platform->DebugLines(),
                    Contains("QRM:E:SetIP::FailForForeignEntry - The entry for '192.168.0.90' is not ours: "
                             "'192.168.0.90 at 02-00-00-00-00-01 on eth1 (noarp)', left as it is"));
    }
}

TEST_F(SetIPEndingTest, WhatIsNoSingleDeviceOrAddressFailsBeforeAnyProbe) {
    // Each must fail before any echo or ARP call. The last has only six characters; the first
    // three have the full twelve.
    const char* serialNumbers[] = {"FFFFFFFFFFFF", "01005E000001", "000000000000", "0A1B2C"};
    for (const char* serialNumber : serialNumbers) {
        SCOPED_TRACE(serialNumber);
        // RunFreshJob clears the records first, so each check sees only that serial number's run.
        EXPECT_EQ(RunFreshJob(serialNumber), std::vector<SetIPEvent>{SetIPEvent::Failed});
        EXPECT_TRUE(platform->EchoCalls().empty());
        EXPECT_TRUE(platform->ArpCalls().empty());
    }
}

TEST_F(SetIPEndingTest, WithoutACancelEventTheJobFails) {
    // Without a cancel event the job fails before any echo.
    platform->cancelEventsAvailable = false;
    RunJob();
    EXPECT_EQ(listener.Events(), std::vector<SetIPEvent>{SetIPEvent::Failed});
    EXPECT_TRUE(platform->EchoCalls().empty());
}

// However early an echo fails, the next is sent only a whole window later.
TEST_F(SetIPEndingTest, EveryUnansweredEchoTakesItsWholeWindow) {
    // Requests 1 to 7 go unanswered, each followed by a full 1000 ms wait, and request 8 is
    // answered: seven waits in all.
    echo.Program(8, 0);
    RunJob();
    EXPECT_EQ(platform->EchoCalls().size(), 8u);
    EXPECT_EQ(platform->Waits(), std::vector<uint32_t>(7, 1000));
}

// The test pings and the assignment pings of a run, at any interval, go
// through the one series the run opens: one socket for the whole run.
TEST_F(SetIPEndingTest, EveryEchoOfARunGoesThroughOneSeries) {
    // Five test pings plus assignment pings answered at the ninth. Because RunFreshJob clears the
    // records each pass, each interval expects exactly one series.
    for (uint32_t intervalMs : {1000u, 100u}) {
        SCOPED_TRACE(intervalMs);
        echo.Program(5 + 4, 0);
        EXPECT_EQ(RunFreshJob(kSerialNumber, intervalMs), std::vector<SetIPEvent>{SetIPEvent::Success});
        EXPECT_EQ(platform->EchoCalls().size(), 9u);
        EXPECT_EQ(platform->EchoSeriesOpened(), 1);
    }
}

struct MacCase {
    const char* serialNumber;
    const char* mac;
};

// Quotes the serial number, so the empty case is still visible in test output.
void PrintTo(const MacCase& c, std::ostream* os) { *os << '"' << c.serialNumber << '"'; }

class FormatMacAddressTest : public ::testing::TestWithParam<MacCase> {};

// The cases show the formatting: the first twelve characters are paired and joined by five dashes,
// whatever they are. Short input leaves empty pairs ("0A1B2" gives "0A-1B-2---"), longer input is
// cut, and case is kept.
TEST_P(FormatMacAddressTest, PairsTheCharactersWithDashes) {
    EXPECT_EQ(SetIP::FormatMacAddress(GetParam().serialNumber), GetParam().mac);
}

INSTANTIATE_TEST_SUITE_P(SerialNumbers, FormatMacAddressTest,
                         ::testing::Values(MacCase{"0A1B2C3D4E5F", "0A-1B-2C-3D-4E-5F"},
                                           MacCase{"00c0a8f0e1d2", "00-c0-a8-f0-e1-d2"},
                                           MacCase{"0A1B2", "0A-1B-2---"},
                                           MacCase{"", "-----"},
                                           MacCase{"0A1B2C3D4E5F66", "0A-1B-2C-3D-4E-5F"},
                                           MacCase{"zz:12 4.5678", "zz-:1-2 -4.-56-78"}));

}  // namespace

namespace {

TEST_F(SetIPTest, ShorterIntervalOverlapsRequestsEachWithItsWholeWindow) {
    echo.Program(5 + 4, 0);
    job = new SetIP(services);
    job->AddListener(&listener, 0);
    // The third argument sets the interval between requests to 100 ms.
    job->Set(kSerialNumber, kAddress, 100);
    ASSERT_TRUE(job->WaitForStoped(kGenerousWaitMs));
    ReleaseJob();
    workers.JoinAll();
    EXPECT_EQ(listener.Events(), std::vector<SetIPEvent>{SetIPEvent::Success});
    // Every request still asks for its answer within 1000 ms; the job waits
    // 100 ms between them.
    const std::vector<size_t> payloads = EchoPayloads();
    // With a 100 ms interval the requests overlap, so only the first nine payloads are certain.
    ASSERT_GE(payloads.size(), 9u);
    EXPECT_EQ(std::vector<size_t>(payloads.begin(), payloads.begin() + 5), std::vector<size_t>(5, 0));
    // EchoPayloads has already checked each request's 1000 ms time-out; a 100 ms wait shows the
    // shorter interval was used.
    EXPECT_THAT(platform->Waits(), Contains(100u));
    EXPECT_EQ(platform->ArpCalls(), (std::vector<std::string>{kArpAdd, kArpDelete}));
}

}  // namespace
