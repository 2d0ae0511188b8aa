// Address locks of the Linux layer: one holder per address and network
// namespace, across processes, released by the kernel when the holder dies.
// Both kinds hold to that: a flock in the package's folder (here a folder of
// the test's own, made as the package makes it), and the abstract socket
// name of a machine without that folder. Only the folder keeps out those who
// are not entitled.
#include "platform/linux/AddressLockFolder.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/NetLab.h"

#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

namespace {

IPv4Address Address(const char* text) { return IPv4Address(::inet_addr(text)); }

// The group that the test's folder belongs to, as the package's belongs to
// addrix; no user of the machine needs to have it.
constexpr gid_t kFolderGroup = 61234;

// A folder made as the package makes its own: root, the group, 2770.
class TestLockFolder {
public:
    TestLockFolder() {
        char pattern[] = "/tmp/addrix-locks-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return;
        path_ = pattern;
        ok_ = ::chown(pattern, 0, kFolderGroup) == 0 && ::chmod(pattern, 02770) == 0;
    }
    ~TestLockFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    bool Ok() const { return ok_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    bool ok_ = false;
};

// A lock as a test takes it, and the error that came with a refusal
// (0: another holder has it).
struct Taken {
    std::unique_ptr<AddressLock> lock;
    int error = 0;
};

enum class LockKind { Platform, Folder };

class AddressLockTest : public ::testing::TestWithParam<LockKind> {
protected:
    void SetUp() override {
        if (!NetLab::RunningAsRoot()) GTEST_SKIP() << "needs root: creates network namespaces";
        ASSERT_TRUE(lab.Up());
        ASSERT_TRUE(folder.Ok());
    }

    Taken Take(const char* address) {
        if (GetParam() == LockKind::Folder) {
            AddressLockFolder::Attempt attempt = AddressLockFolder(folder.Path()).Lock(Address(address));
            return {std::move(attempt.lock), attempt.error};
        }
        LinuxPlatform platform;
        std::unique_ptr<AddressLock> lock = platform.LockAddress(Address(address));
        return {std::move(lock), static_cast<int>(platform.GetLastError())};
    }

    NetLab lab{"lk"};
    TestLockFolder folder;
};

INSTANTIATE_TEST_SUITE_P(Kinds, AddressLockTest, ::testing::Values(LockKind::Platform, LockKind::Folder),
                         [](const auto& info) { return info.param == LockKind::Folder ? "Folder" : "Platform"; });

TEST_P(AddressLockTest, OneHolderPerAddressUntilItLetsGo) {
    NetLab::Entered in(lab.HostNamespace());
    ASSERT_TRUE(in.Ok());
    Taken first = Take("10.213.7.50");
    ASSERT_NE(first.lock, nullptr);
    const Taken again = Take("10.213.7.50");
    EXPECT_EQ(again.lock, nullptr);
    EXPECT_EQ(again.error, 0) << "a held lock is no failure";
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

TEST_P(AddressLockTest, TheKernelReleasesTheLockOfAProcessThatDied) {
    NetLab::Entered in(lab.HostNamespace());
    ASSERT_TRUE(in.Ok());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child holds the lock and waits to be killed.
        const Taken held = Take("10.213.7.50");
        const char state = held.lock ? 'y' : 'n';
        (void)!::write(ready[1], &state, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(state, 'y');
    EXPECT_EQ(Take("10.213.7.50").lock, nullptr);

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_NE(Take("10.213.7.50").lock, nullptr);
}

class AddressLockFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NetLab::RunningAsRoot()) GTEST_SKIP() << "needs root: makes folders for a group and runs as other users";
        ASSERT_TRUE(folder.Ok());
    }

    TestLockFolder folder;
};

// Who tries to take a lock in a child process of their own.
struct User {
    const char* name;
    uid_t uid;
    gid_t gid;
    bool inFolderGroup;
};

// Whether `user` got the lock of `address`, and the error of a refusal.
struct Outcome {
    bool locked = false;
    int error = -1;
};

Outcome TryAs(const User& user, const std::string& folderPath, const char* address) {
    int result[2];
    if (::pipe(result) != 0) return {};
    const pid_t child = ::fork();
    if (child < 0) return {};
    if (child == 0) {
        const gid_t groups[] = {kFolderGroup};
        Outcome outcome;
        if (::setgroups(user.inFolderGroup ? 1 : 0, groups) == 0 && ::setgid(user.gid) == 0 &&
            ::setuid(user.uid) == 0) {
            const AddressLockFolder::Attempt attempt = AddressLockFolder(folderPath).Lock(Address(address));
            outcome = {attempt.lock != nullptr, attempt.error};
        }
        (void)!::write(result[1], &outcome, sizeof outcome);
        ::_exit(0);
    }
    ::close(result[1]);
    Outcome outcome;
    if (::read(result[0], &outcome, sizeof outcome) != sizeof outcome) outcome = {};
    ::close(result[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return outcome;
}

TEST_F(AddressLockFolderTest, ANewFileIsNamedAfterTheNamespaceAndOpenToTheGroupWhateverTheUmask) {
    struct stat space {};
    ASSERT_EQ(::stat("/proc/thread-self/ns/net", &space), 0);
    const mode_t before = ::umask(077);
    const AddressLockFolder::Attempt attempt = AddressLockFolder(folder.Path()).Lock(Address("10.213.7.50"));
    ::umask(before);
    ASSERT_NE(attempt.lock, nullptr);

    const std::string name = "net-" + std::to_string(space.st_ino) + "-10.213.7.50";
    EXPECT_EQ(AddressLockFolder::FileName(space.st_ino, Address("10.213.7.50")), name);
    struct stat file {};
    ASSERT_EQ(::lstat((folder.Path() + "/" + name).c_str(), &file), 0);
    EXPECT_TRUE(S_ISREG(file.st_mode));
    EXPECT_EQ(file.st_mode & 07777, 0660u);
    EXPECT_EQ(file.st_gid, kFolderGroup);
}

// Root made the file and may hold it; a member locks it when it is free and
// is told "held" when it is not; a user outside the group can do neither,
// and is told why.
TEST_F(AddressLockFolderTest, OnlyMembersOfTheFoldersGroupTakeALock) {
    const User member{"member", 61235, 61235, true};
    const User outsider{"nobody", 65534, 65534, false};
    const struct {
        const User& user;
        bool rootHolds;
        bool locked;
        int error;
    } cases[] = {
        {member, false, true, 0},  {member, true, false, 0},
        {outsider, false, false, EACCES}, {outsider, true, false, EACCES},
    };
    // Root's run made the file.
    ASSERT_NE(AddressLockFolder(folder.Path()).Lock(Address("10.213.7.50")).lock, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user.name) + (c.rootHolds ? ", root holds the lock" : ", the lock is free"));
        AddressLockFolder::Attempt root;
        if (c.rootHolds) {
            root = AddressLockFolder(folder.Path()).Lock(Address("10.213.7.50"));
            ASSERT_NE(root.lock, nullptr);
        }
        const Outcome outcome = TryAs(c.user, folder.Path(), "10.213.7.50");
        EXPECT_EQ(outcome.locked, c.locked);
        EXPECT_EQ(outcome.error, c.error);
    }
    // Nor can a user outside the group make a file for another address:
    // the folder still holds root's one file.
    EXPECT_EQ(TryAs(outsider, folder.Path(), "10.213.7.51").error, EACCES);
    const auto files = std::distance(std::filesystem::directory_iterator(folder.Path()),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(files, 1);
}

TEST_F(AddressLockFolderTest, AMissingFolderIsToldFromOneThatCannotBeUsed) {
    const std::string link = folder.Path() + "/link";
    ASSERT_EQ(::symlink(folder.Path().c_str(), link.c_str()), 0);
    const struct {
        std::string path;
        bool missing;
    } cases[] = {
        {folder.Path() + "/none", true},
        // A link in place of the folder is not followed.
        {link, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const AddressLockFolder locks(c.path);
        EXPECT_EQ(locks.Missing(), c.missing);
        const AddressLockFolder::Attempt attempt = locks.Lock(Address("10.213.7.50"));
        EXPECT_EQ(attempt.lock, nullptr);
        EXPECT_NE(attempt.error, 0);
    }
}

}  // namespace
