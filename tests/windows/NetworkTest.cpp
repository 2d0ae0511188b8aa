/*
 * Exercises the Windows platform layer against the real system: host name, dotted-address parsing,
 * name lookup, ICMP echo, launching arp, cancellable calls and per-address locks. Tests that send
 * echoes first probe whether the host allows ICMP at all and skip otherwise. The probe test
 * installs a recording platform so it can compare the exact debugger lines that Zorvel::Ping
 * writes. The lock tests pass a per-process namespace through WindowsPlatformSettings, so runs
 * never share lock objects.
 */
#include "RecordingPlatform.h"
#include "platform/windows/Cancellable.h"
#include "platform/windows/WindowsApi.h"
#include "platform/windows/WindowsPlatform.h"
#include "net/Zorvel.h"
#include "support/Format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Kept in network order, the same order that InetAddr and LookupHost return.
const uint32_t kLoopback = htonl(INADDR_LOOPBACK);
const IPv4Address kDevice(htonl(0xC0A8005A));  // 192.168.0.90
const MacAddress kDeviceMac(MacAddress::Bytes{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F});

class WindowsNetwork : public ::testing::Test {
protected:
    // Runs once before any test of the suite, on a temporary platform; if it fails, the suite's
    // setup fails.
    static void SetUpTestSuite() { ASSERT_TRUE(WindowsPlatform().StartSockets()); }
    WindowsPlatform platform;
};

TEST_F(WindowsNetwork, NamesTheHost) {
    // Room for a 256-character name and its terminator.
    char name[257];
    // Filled with non-zero bytes so that no terminator is in the buffer before the call.
    std::memset(name, 'x', sizeof name);
    ASSERT_TRUE(platform.GetHostName(name, sizeof name));
    EXPECT_GT(std::strlen(name), 0u);
}

TEST_F(WindowsNetwork, ConvertsDottedAddresses) {
    struct Case {
        const char* text;
        uint32_t address;  // network order
    };
    // 256 does not fit an octet, so that text gets INADDR_NONE just as text that is not an address
    // does.
    const Case cases[] = {
        {"192.168.0.90", htonl(0xC0A8005A)},
        {"127.0.0.1", kLoopback},
        {"10.0.0.256", INADDR_NONE},
        {"not an address", INADDR_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform.InetAddr(c.text), c.address);
    }
}

TEST_F(WindowsNetwork, LooksUpLocalNamesAndNumbers) {
    // A name and a numeric string must both resolve to the loopback value.
    EXPECT_EQ(platform.LookupHost("localhost"), std::optional<uint32_t>(kLoopback));
    EXPECT_EQ(platform.LookupHost("127.0.0.1"), std::optional<uint32_t>(kLoopback));
}

// Whether this host lets the process send ICMP echo at all: Wine needs
// root (or an allowed ping group) for it.
bool EchoPermitted() {
    // A handle that cannot be made means no echo is possible.
    HANDLE handle = ::IcmpCreateFile();
    if (handle == INVALID_HANDLE_VALUE) return false;
    // One reply record plus slack; the request carries no data, so the reply has none to hold.
    char reply[sizeof(ICMP_ECHO_REPLY) + 64] = {};
    // Gives the count of replies received within 2000 ms; zero covers both a refused send and a
    // time-out.
    const DWORD replies = ::IcmpSendEcho(handle, kLoopback, nullptr, 0, nullptr, reply, sizeof reply, 2000);
    ::IcmpCloseHandle(handle);
    return replies > 0;
}

TEST_F(WindowsNetwork, EchoesToTheLoopbackAddress) {
    // Skipped rather than failed, since the refusal comes from the host, not the code.
    if (!EchoPermitted()) GTEST_SKIP() << "needs root: ICMP echo to 127.0.0.1 is not permitted here";
    // The payload sizes of the assignment's pings.
    const size_t sizes[] = {0, 408, 479};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(platform.SendEcho(kLoopback, size, 2000, nullptr));
    }
}

TEST_F(WindowsNetwork, LaunchesTheSystemsArp) {
    // Only the display form, which changes nothing.
    EXPECT_TRUE(platform.RunArp("-a"));
}

TEST(WindowsProbes, PingTheLoopbackAddress) {
    if (!EchoPermitted()) GTEST_SKIP() << "needs root: ICMP echo to 127.0.0.1 is not permitted here";
    // Installs the recording layer and the "QRM" log set-up until the end of the scope, so
    // Zorvel::Ping writes through it.
    ScopedRecordingPlatform platform;
    EXPECT_TRUE(Zorvel::Ping("127.0.0.1", 2000, 408));
    // Exactly two lines, in order: the request with its time-out and size, then its result, where
    // 1 means an answer came.
    EXPECT_EQ(platform->DebugStrings(), (std::vector<std::string>{
                                            "QRM:D:Zorvel::Ping - Ping '127.0.0.1', timeout 2000, size 408\n",
                                            "QRM:D:Zorvel::Ping - Ping '127.0.0.1' - result 1\n",
                                        }));
}

TEST(WindowsCancel, AnEventWakesItsWaiterAndStaysFired) {
    WindowsPlatform platform;
    std::unique_ptr<CancelEvent> cancel = platform.CreateCancelEvent();
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->IsFired());
    // Nothing has fired yet, so this waits out the 10 ms and reports false.
    EXPECT_FALSE(cancel->WaitFor(10));
    std::thread firing([&] { cancel->Fire(); });
    // Returns as soon as the other thread fires; 20000 ms only bounds a hang.
    EXPECT_TRUE(cancel->WaitFor(20000));
    firing.join();
    EXPECT_TRUE(cancel->IsFired());
    // The fired state persists, so even a zero-length wait succeeds.
    EXPECT_TRUE(cancel->WaitFor(0));
}

// A blocking call, such as an echo waiting out its time-out, is left
// behind when the cancel event fires, and finishes by itself later.
TEST(WindowsCancel, LeavesABlockingCallBehind) {
    WindowsPlatform platform;
    std::unique_ptr<CancelEvent> cancel = platform.CreateCancelEvent();
    ASSERT_NE(cancel, nullptr);
    // Unsignalled manual-reset events: release holds the work blocked, and finished shows whether
    // it has run to its end.
    HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE finished = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread firing([&] {
        ::Sleep(50);
        cancel->Fire();
    });
    // The work captures the handles by value because it keeps running after RunCancellable has
    // returned.
    const std::optional<bool> result = RunCancellable<bool>(
        [release, finished] {
            ::WaitForSingleObject(release, 20000);
            ::SetEvent(finished);
            return true;
        },
        cancel.get());
    firing.join();
    // No value means the cancel event won.
    EXPECT_FALSE(result.has_value());
    // The work is still blocked, which shows that cancelling left it behind instead of ending it.
    EXPECT_EQ(::WaitForSingleObject(finished, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ::SetEvent(release);
    // Once released, the work finishes on its own; the handles are closed only after this, when
    // the work no longer uses them.
    EXPECT_EQ(::WaitForSingleObject(finished, 20000), static_cast<DWORD>(WAIT_OBJECT_0));
    ::CloseHandle(release);
    ::CloseHandle(finished);
}

TEST(WindowsCancel, ACallThatEndsFirstGivesItsResult) {
    WindowsPlatform platform;
    std::unique_ptr<CancelEvent> cancel = platform.CreateCancelEvent();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(RunCancellable<bool>([] { return true; }, cancel.get()), std::optional<bool>(true));
    // With no cancel event the call simply runs to its result.
    EXPECT_EQ(RunCancellable<bool>([] { return true; }, nullptr), std::optional<bool>(true));
    cancel->Fire();
    // An event that has already fired gives no value, even for work that would finish at once.
    EXPECT_EQ(RunCancellable<bool>([] { return true; }, cancel.get()), std::nullopt);
}

// A namespace of the test's own in place of the Administrators' one, which
// Wine lacks.
WindowsPlatformSettings LockSettings(std::function<std::optional<std::string>()> space) {
    WindowsPlatformSettings settings;
    settings.lockNamespace = std::move(space);
    return settings;
}

std::optional<std::string> TestNamespace() {
    // The process id keeps concurrent test runs apart; for process 1234 this gives
    // "Local\addrix-locks-1234-", with lock names appended after the dash.
    return FormatText("Local\\addrix-locks-%lu-", static_cast<unsigned long>(::GetCurrentProcessId()));
}

TEST(WindowsAddressLock, OneHolderPerAddressUntilReleased) {
    WindowsPlatform platform(LockSettings(TestNamespace));
    const IPv4Address address(htonl(0x0AD5073C));  // 10.213.7.60
    std::unique_ptr<AddressLock> first = platform.LockAddress(address);
    ASSERT_NE(first, nullptr);
    // A second holder of the same address is refused, and 162 checks that the refusal leaves no
    // error.
    EXPECT_EQ(platform.LockAddress(address), nullptr);
    EXPECT_EQ(platform.GetLastError(), 0u) << "a held lock is no failure";
    // Locks are per address, so a neighbouring address is still free.
    EXPECT_NE(platform.LockAddress(IPv4Address(htonl(0x0AD5073D))), nullptr);
    first.reset();
    EXPECT_NE(platform.LockAddress(address), nullptr);
}

TEST(WindowsAddressLock, AnObjectOfTheLocksNameOutsideTheirNamespaceHoldsNothing) {
    // What any user can make: a mutex of the old global name.
    const IPv4Address address(htonl(0x0AD5073E));  // 10.213.7.62
    // One mutex under the Global prefix and one under the bare name; neither is in the lock
    // namespace, so the lock at 175 must still be had.
    HANDLE squatter = ::CreateMutexA(nullptr, FALSE, ("Global\\" + WindowsPlatform::AddressLockName(address)).c_str());
    ASSERT_NE(squatter, nullptr);
    HANDLE plain = ::CreateMutexA(nullptr, FALSE, WindowsPlatform::AddressLockName(address).c_str());
    WindowsPlatform platform(LockSettings(TestNamespace));
    EXPECT_NE(platform.LockAddress(address), nullptr);
    ::CloseHandle(plain);
    ::CloseHandle(squatter);
}

TEST(WindowsAddressLock, WithoutItsNamespaceNoLockIsHadAndTheErrorSaysSo) {
    WindowsPlatform platform(LockSettings([]() -> std::optional<std::string> {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }));
    // Cleared first, so the error checked afterwards can only be the one LockAddress passes on
    // from the namespace callable.
    platform.SetLastError(0);
    EXPECT_EQ(platform.LockAddress(IPv4Address(htonl(0x0AD5073F))), nullptr);
    EXPECT_EQ(platform.GetLastError(), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
}

TEST(WindowsAddressLock, TheSystemsNamespaceIsHadOrRefusedWithAReason) {
    // Windows makes it for an elevated administrator and refuses anyone else;
    // Wine has no private namespaces. Either way nothing falls back to a
    // name that any user could create first.
    WindowsPlatform platform;
    ::SetLastError(0);
    // Cleared just before, so a non-zero error in the else branch shows that this call set it.
    const std::optional<std::string> space = OpenAddressLockNamespace();
    const IPv4Address address(htonl(0x0AD50740));  // 10.213.7.64
    if (space) {
        // When available, the namespace prefix is "addrix\".
        EXPECT_EQ(*space, "addrix\\");
        EXPECT_NE(platform.LockAddress(address), nullptr);
    } else {
        EXPECT_NE(::GetLastError(), 0u);
        platform.SetLastError(0);
        // Without the namespace the lock is refused, and the platform records why.
        EXPECT_EQ(platform.LockAddress(address), nullptr);
        EXPECT_NE(platform.GetLastError(), 0u);
    }
}

}  // namespace
