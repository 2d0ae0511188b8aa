// Address locks of the Linux layer: one holder per address and network
// namespace, across processes, released by the kernel when the holder dies.
// Both kinds hold to that: a byte of the package's lock file (here a store
// of the test's own, made as the package makes it), and the abstract socket
// name of a machine without that folder. Only the package's file keeps out
// those who are not entitled, and takes no file that only root did not make.
#include "platform/linux/AddressLockStore.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/NetLab.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

IPv4Address Address(const char* text) { return IPv4Address(::inet_addr(text)); }

// The group that the test's store belongs to, as the package's belongs to
// addrix; no user of the machine needs to have it.
constexpr gid_t kStoreGroup = 61234;
constexpr uid_t kMember = 61235;

// A store made as the package makes its own: the folder root:group 0750,
// in it the FIFO "locks", root:group 0660.
class TestLockStore {
public:
    TestLockStore() {
        char pattern[] = "/tmp/addrix-locks-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return;
        folder_ = pattern;
        ok_ = ::chown(pattern, 0, kStoreGroup) == 0 && ::chmod(pattern, 0750) == 0 &&
              ::mkfifo(File().c_str(), 0660) == 0 && ::chown(File().c_str(), 0, kStoreGroup) == 0 &&
              ::chmod(File().c_str(), 0660) == 0;
    }
    ~TestLockStore() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    bool Ok() const { return ok_; }
    const std::string& Folder() const { return folder_; }
    std::string File() const { return folder_ + "/locks"; }

private:
    std::string folder_;
    bool ok_ = false;
};

// A lock as a test takes it, and why it was refused ("" when it is held).
struct Taken {
    std::unique_ptr<AddressLock> lock;
    std::string refusal;
};

enum class LockKind { Platform, Store };

class AddressLockTest : public ::testing::TestWithParam<LockKind> {
protected:
    void SetUp() override {
        if (!NetLab::RunningAsRoot()) GTEST_SKIP() << "needs root: creates network namespaces";
        ASSERT_TRUE(lab.Up());
        ASSERT_TRUE(store.Ok());
    }

    Taken Take(const char* address) {
        if (GetParam() == LockKind::Store) {
            AddressLockStore::Attempt attempt = locks.Lock(Address(address));
            return {std::move(attempt.lock), attempt.refusal};
        }
        LinuxPlatform platform;
        std::unique_ptr<AddressLock> lock = platform.LockAddress(Address(address));
        const uint32_t error = platform.GetLastError();
        return {std::move(lock), error == 0 ? "" : "error " + std::to_string(error)};
    }

    NetLab lab{"lk"};
    TestLockStore store;
    AddressLockStore locks{store.Folder()};
};

INSTANTIATE_TEST_SUITE_P(Kinds, AddressLockTest, ::testing::Values(LockKind::Platform, LockKind::Store),
                         [](const auto& info) { return info.param == LockKind::Store ? "Store" : "Platform"; });

TEST_P(AddressLockTest, OneHolderPerAddressUntilItLetsGo) {
    NetLab::Entered in(lab.HostNamespace());
    ASSERT_TRUE(in.Ok());
    Taken first = Take("10.213.7.50");
    ASSERT_NE(first.lock, nullptr);
    const Taken again = Take("10.213.7.50");
    EXPECT_EQ(again.lock, nullptr);
    EXPECT_EQ(again.refusal, "") << "a held lock is no failure";
    EXPECT_NE(Take("10.213.7.51").lock, nullptr);
    first.lock.reset();
    EXPECT_NE(Take("10.213.7.50").lock, nullptr);
}

TEST_P(AddressLockTest, TheScopeIsTheNetworkNamespace) {
    Taken host;
    {
        NetLab::Entered in(lab.HostNamespace());
        ASSERT_TRUE(in.Ok());
        host = Take("10.213.7.50");
        ASSERT_NE(host.lock, nullptr);
    }
    NetLab::Entered in(lab.DeviceNamespace());
    ASSERT_TRUE(in.Ok());
    EXPECT_NE(Take("10.213.7.50").lock, nullptr);
}

// Runs `body` in a child process and returns what it wrote back: one byte.
char InChild(const std::function<char()>& body, std::function<void()> whileAlive = {}) {
    int result[2];
    if (::pipe(result) != 0) return 0;
    const pid_t child = ::fork();
    if (child < 0) return 0;
    if (child == 0) {
        const char answer = body();
        (void)!::write(result[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(result[1]);
    char answer = 0;
    if (::read(result[0], &answer, 1) != 1) answer = 0;
    ::close(result[0]);
    if (whileAlive) whileAlive();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return answer;
}

TEST_P(AddressLockTest, TheKernelReleasesTheLockOfAProcessKilledWhileHoldingIt) {
    NetLab::Entered in(lab.HostNamespace());
    ASSERT_TRUE(in.Ok());
    std::unique_ptr<AddressLock> kept;
    const char state = InChild(
        [this, &kept] {
            // The child holds the lock until it is killed with SIGKILL.
            kept = Take("10.213.7.50").lock;
            return kept ? 'y' : 'n';
        },
        [this] {
            const Taken meanwhile = Take("10.213.7.50");
            EXPECT_EQ(meanwhile.lock, nullptr);
            EXPECT_EQ(meanwhile.refusal, "");
        });
    EXPECT_EQ(state, 'y');
    EXPECT_NE(Take("10.213.7.50").lock, nullptr);
}

class AddressLockStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NetLab::RunningAsRoot()) GTEST_SKIP() << "needs root: makes files of root and runs as other users";
        ASSERT_TRUE(store.Ok());
    }

    // Whether another process of root's gets the lock: 'y', 'h' (held) or 'r'.
    char ElsewhereTake(const char* address) {
        return InChild([this, address] {
            const AddressLockStore::Attempt attempt = AddressLockStore(store.Folder()).Lock(Address(address));
            return attempt.lock ? 'y' : attempt.refusal.empty() ? 'h' : 'r';
        });
    }

    TestLockStore store;
};

size_t OpenDescriptors() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator()));
}

// A batch of a thousand devices holds a thousand locks through one
// descriptor, and each lock lets go of its own address alone.
TEST_F(AddressLockStoreTest, OneDescriptorHoldsEveryLockAndEachLockReleasesItsOwn) {
    const size_t before = OpenDescriptors();
    std::vector<std::unique_ptr<AddressLock>> held;
    {
        const AddressLockStore locks(store.Folder());
        for (int index = 0; index < 1000; ++index) {
            const std::string address = "10.214." + std::to_string(index / 250) + "." + std::to_string(1 + index % 250);
            AddressLockStore::Attempt attempt = locks.Lock(Address(address.c_str()));
            ASSERT_NE(attempt.lock, nullptr) << address << ": " << attempt.refusal;
            held.push_back(std::move(attempt.lock));
        }
    }
    EXPECT_EQ(OpenDescriptors(), before + 1);
    held[1].reset();  // 10.214.0.2
    EXPECT_EQ(ElsewhereTake("10.214.0.2"), 'y');
    EXPECT_EQ(ElsewhereTake("10.214.0.3"), 'h');
    held.clear();
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(ElsewhereTake("10.214.0.3"), 'y');
}

// What a refused lock says, as a child of the given user sees it.
std::string RefusalAs(uid_t uid, bool inGroup, const std::string& folder, const char* address) {
    int result[2];
    if (::pipe(result) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no child";
    if (child == 0) {
        const gid_t groups[] = {kStoreGroup};
        std::string answer = "could not become the user";
        if (::setgroups(inGroup ? 1 : 0, groups) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0) {
            const AddressLockStore::Attempt attempt = AddressLockStore(folder).Lock(Address(address));
            answer = attempt.lock ? "locked" : attempt.refusal.empty() ? "held" : attempt.refusal;
        }
        (void)!::write(result[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(result[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t count; (count = ::read(result[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, count);
    ::close(result[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return answer;
}

// A member locks what is free and is told "held" of what is not; a user
// outside the group can do neither, and is told why.
TEST_F(AddressLockStoreTest, OnlyMembersOfTheStoresGroupTakeALock) {
    const AddressLockStore locks(store.Folder());
    const std::string outsiderRefusal =
        store.File() + ": Permission denied: only root and the members of the group 61234 may take an address lock";
    EXPECT_EQ(RefusalAs(kMember, true, store.Folder(), "10.213.7.50"), "locked");
    EXPECT_EQ(RefusalAs(65534, false, store.Folder(), "10.213.7.50"), outsiderRefusal);
    const AddressLockStore::Attempt root = locks.Lock(Address("10.213.7.50"));
    ASSERT_NE(root.lock, nullptr);
    EXPECT_EQ(RefusalAs(kMember, true, store.Folder(), "10.213.7.50"), "held");
    EXPECT_EQ(RefusalAs(65534, false, store.Folder(), "10.213.7.50"), outsiderRefusal);
}

// Only root may have made or changed the folder and the file; anything else
// is refused, with what it should be.
TEST_F(AddressLockStoreTest, AStoreThatOnlyRootCouldHaveMadeIsTheOnlyOneUsed) {
    const std::string file = store.File();
    const std::string folder = store.Folder();
    auto remake = [&file](const std::function<bool()>& make) {
        std::filesystem::remove(file);
        return make();
    };
    const char* notTheFile = "is not the package's lock file: it must be a FIFO of root and of the group 61234 "
                             "that others may not write to";
    const struct {
        const char* name;
        std::function<bool()> make;
        std::string refusal;
    } cases[] = {
        {"a regular file",
         [&] { return remake([&] { return ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0660)) == 0; }); },
         file + " " + notTheFile},
        {"a FIFO of a member",
         [&] { return remake([&] { return ::mkfifo(file.c_str(), 0660) == 0 && ::chown(file.c_str(), kMember, kStoreGroup) == 0; }); },
         file + " " + notTheFile},
        {"a FIFO that others may write to",
         [&] { return remake([&] { return ::mkfifo(file.c_str(), 0660) == 0 && ::chmod(file.c_str(), 0662) == 0; }); },
         file + " " + notTheFile},
        {"a FIFO of another group",
         [&] { return remake([&] { return ::mkfifo(file.c_str(), 0660) == 0 && ::chown(file.c_str(), 0, kStoreGroup + 1) == 0; }); },
         file + " " + notTheFile},
        {"a link to a FIFO of root",
         [&] {
             return remake([&] {
                 return ::mkfifo((folder + "/real").c_str(), 0660) == 0 && ::symlink("real", file.c_str()) == 0;
             });
         },
         file + ": " + std::strerror(ELOOP)},
        {"nothing", [&] { return remake([] { return true; }); },
         file + ": " + std::strerror(ENOENT) + ": the package makes it when it is installed and at every boot"},
        {"a folder that the group may write to (2770)",
         [&] { return remake([&] { return ::mkfifo(file.c_str(), 0660) == 0 && ::chmod(folder.c_str(), 02770) == 0; }); },
         folder + " is not the package's folder of the address locks: it must belong to root, and nobody else may "
                  "write to it"},
        {"a folder of a member",
         [&] { return ::chmod(folder.c_str(), 0750) == 0 && ::chown(folder.c_str(), kMember, kStoreGroup) == 0; },
         folder + " is not the package's folder of the address locks: it must belong to root, and nobody else may "
                  "write to it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        const AddressLockStore::Attempt attempt = AddressLockStore(folder).Lock(Address("10.213.7.50"));
        EXPECT_EQ(attempt.lock, nullptr);
        EXPECT_EQ(attempt.refusal, c.refusal);
    }
    // A link in place of the folder is not followed either.
    const std::string link = folder + "/link";
    ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
    const AddressLockStore linked(link);
    EXPECT_FALSE(linked.Missing());
    EXPECT_EQ(linked.Lock(Address("10.213.7.50")).refusal, link + ": " + std::strerror(ENOTDIR));
    EXPECT_TRUE(AddressLockStore(folder + "/none").Missing());
}

// Locks that no run takes: a process's own lock over the byte, or a lock
// over more than one byte. A run says so, never that another run holds it.
TEST_F(AddressLockStoreTest, ALockThatNoRunTakesIsToldFromAnotherRunsLock) {
    const AddressLockStore locks(store.Folder());
    const std::string file = store.File();
    struct flock byte {};
    byte.l_type = F_WRLCK;
    byte.l_whence = SEEK_SET;
    byte.l_len = 1;
    struct stat space {};
    ASSERT_EQ(::stat("/proc/thread-self/ns/net", &space), 0);
    byte.l_start = *AddressLockStore::Offset(space.st_ino, Address("10.213.7.50"));
    struct flock everything {};
    everything.l_type = F_WRLCK;
    everything.l_whence = SEEK_SET;
    const struct {
        const char* name;
        int command;
        struct flock range;
        const char* holder;  // "" for another run
    } cases[] = {
        {"another run's byte", F_OFD_SETLK, byte, ""},
        {"a process's lock of the byte", F_SETLK, byte, "process "},
        {"a lock of the whole file", F_OFD_SETLK, everything, "a process"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string refusal = "not tried";
        InChild(
            [&] {
                const int fd = ::open(file.c_str(), O_RDWR | O_NONBLOCK);
                struct flock range = c.range;
                return ::fcntl(fd, c.command, &range) == 0 ? 'y' : 'n';
            },
            [&] {
                const AddressLockStore::Attempt attempt = locks.Lock(Address("10.213.7.50"));
                EXPECT_EQ(attempt.lock, nullptr);
                refusal = attempt.refusal;
            });
        if (*c.holder == 0) {
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_EQ(refusal.find("the lock of 10.213.7.50 in " + file + " is held by " + c.holder), 0u) << refusal;
            EXPECT_NE(refusal.find(", which is not a run of addrix"), std::string::npos) << refusal;
        }
    }
}

TEST(AddressLockOffsetTest, EachNamespaceAndAddressHasAByteOfItsOwn) {
    const struct {
        uint64_t inode;
        const char* address;
        std::optional<off_t> offset;
    } cases[] = {
        {4026531840u, "10.213.7.50", ((off_t{0x10000000} << 32) | 0x0AD50732) * 2},
        {4026531840u, "10.213.7.51", ((off_t{0x10000000} << 32) | 0x0AD50733) * 2},
        {4026532001u, "10.213.7.50", ((off_t{0x100000A1} << 32) | 0x0AD50732) * 2},
        {0xEFFFFFF9u, "255.255.255.255", ((off_t{0x0FFFFFF9} << 32) | 0xFFFFFFFF) * 2},
        {0xFFFFFFFFu, "255.255.255.255", ((off_t{0x1FFFFFFF} << 32) | 0xFFFFFFFF) * 2},
        {0xDFFFFFFFu, "10.213.7.50", std::nullopt},
        {0x100000000u, "10.213.7.50", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inode);
        EXPECT_EQ(AddressLockStore::Offset(c.inode, Address(c.address)), c.offset);
    }
}

}  // namespace
