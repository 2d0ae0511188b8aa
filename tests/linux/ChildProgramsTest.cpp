// The job's helper on Linux: a child read line by line from both of its
// streams, stopped by the end of its input or killed; and what running a
// program gives a user who is not root, from the program's file capabilities.
#include "platform/linux/LinuxPlatform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kGenerousMs = 10000;

struct Line {
    ChildProgram::Stream stream;
    std::string text;
};

// Every line the child writes until both its streams close.
std::vector<Line> ReadAll(ChildProgram& child) {
    std::vector<Line> lines;
    std::string text;
    ChildProgram::Stream stream = ChildProgram::Stream::Output;
    for (int reads = 0; reads < 100; ++reads) {
        const ChildProgram::ReadStatus status = child.ReadLine(text, stream, kGenerousMs);
        if (status != ChildProgram::ReadStatus::Line) break;
        lines.push_back({stream, text});
    }
    return lines;
}

TEST(ChildProgramsTest, ReadsBothStreamsAndStopsWhenItsInputCloses) {
    LinuxPlatform platform;
    // The child tells what it was given and its environment's size, then
    // waits for its input to end; its last line has no line break.
    std::unique_ptr<ChildProgram> child = platform.StartProgram(
        "/bin/sh", {"-c", "echo \"args $# $1\"; echo \"env $(env | wc -l)\"; echo oops >&2; cat >/dev/null; "
                          "printf last; exit 3",
                    "sh", "one two"});
    ASSERT_NE(child, nullptr);
    std::string text;
    ChildProgram::Stream stream = ChildProgram::Stream::Error;
    ASSERT_EQ(child->ReadLine(text, stream, kGenerousMs), ChildProgram::ReadStatus::Line);
    EXPECT_EQ(stream, ChildProgram::Stream::Output);
    EXPECT_EQ(text, "args 1 one two");
    // Nothing more comes while its input is open.
    std::vector<Line> early;
    for (int reads = 0; reads < 2; ++reads) {
        ASSERT_EQ(child->ReadLine(text, stream, kGenerousMs), ChildProgram::ReadStatus::Line);
        early.push_back({stream, text});
    }
    EXPECT_EQ(child->ReadLine(text, stream, 200), ChildProgram::ReadStatus::TimedOut);
    EXPECT_EQ(child->Wait(0), std::nullopt);

    child->CloseInput();
    const std::vector<Line> rest = ReadAll(*child);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].text, "last");
    const std::optional<ProgramExit> exit = child->Wait(kGenerousMs);
    ASSERT_TRUE(exit.has_value());
    EXPECT_FALSE(exit->signalled);
    EXPECT_EQ(exit->code, 3);

    // The environment is empty but for what the shell sets itself.
    bool sawError = false;
    for (const Line& line : early) {
        if (line.stream == ChildProgram::Stream::Error) {
            sawError = line.text == "oops";
        } else {
            EXPECT_LE(std::atoi(line.text.c_str() + 4), 3) << line.text;
        }
    }
    EXPECT_TRUE(sawError);
}

// The helper holds rights: it must get nothing of the dialog's process but
// its three streams, not even a descriptor left inheritable by mistake, and
// no ignored signal.
TEST(ChildProgramsTest, TheChildStartsWithItsThreeStreamsAloneAndDefaultSignals) {
    const int inheritable = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(inheritable, 0);
    const int high = ::dup2(inheritable, 100);
    ASSERT_EQ(high, 100);
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGUSR2, &ignore, &previous), 0);
    LinuxPlatform platform;
    // The shell lists its own descriptors through ls, then its ignored
    // signals; it stays the process that ls looks at.
    std::unique_ptr<ChildProgram> child =
        platform.StartProgram("/bin/sh", {"-c", "ls /proc/$$/fd; sed -n 's/^SigIgn:\\t//p' /proc/$$/status; :"});
    ::sigaction(SIGUSR2, &previous, nullptr);
    ::close(inheritable);
    ::close(high);
    ASSERT_NE(child, nullptr);
    child->CloseInput();
    std::vector<std::string> output;
    for (const Line& line : ReadAll(*child)) {
        if (line.stream == ChildProgram::Stream::Output) output.push_back(line.text);
    }
    ASSERT_EQ(output.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(output.begin(), output.begin() + 3),
              (std::vector<std::string>{"0", "1", "2"}));
    // Signals 1 to 31; the C library keeps a few real-time ones to itself.
    EXPECT_EQ(std::stoull(output[3], nullptr, 16) & 0x7FFFFFFFu, 0u) << output[3];
    ASSERT_TRUE(child->Wait(kGenerousMs).has_value());
}

TEST(ChildProgramsTest, AKilledChildEndsWithItsSignal) {
    LinuxPlatform platform;
    std::unique_ptr<ChildProgram> child = platform.StartProgram("/bin/sleep", {"60"});
    ASSERT_NE(child, nullptr);
    child->Kill();
    const std::optional<ProgramExit> exit = child->Wait(kGenerousMs);
    ASSERT_TRUE(exit.has_value());
    EXPECT_TRUE(exit->signalled);
    EXPECT_EQ(exit->code, SIGKILL);
}

TEST(ChildProgramsTest, AProgramThatCannotBeRunIsNotStarted) {
    LinuxPlatform platform;
    EXPECT_EQ(platform.StartProgram("/nonexistent/addrix-cli", {}), nullptr);
    EXPECT_EQ(platform.GetLastError(), static_cast<uint32_t>(ENOENT));
}

// A copy of a program with the given file capabilities, owned by root and a
// group, and what running it gives `nobody`, asked in a child that is nobody.
class ProgramRightsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root: it sets file capabilities and becomes another user";
        if (std::system("command -v setcap >/dev/null") != 0) GTEST_SKIP() << "needs setcap (libcap2-bin)";
        char pattern[] = "/tmp/addrix-rights-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory_ = pattern;
        ::chmod(directory_.c_str(), 0755);
    }
    void TearDown() override {
        if (!directory_.empty()) std::filesystem::remove_all(directory_);
    }

    std::string Program(const char* name, const char* capabilities, mode_t mode) {
        const std::string path = directory_ + "/" + name;
        std::filesystem::copy_file("/bin/true", path);
        ::chmod(path.c_str(), mode);
        if (*capabilities) {
            EXPECT_EQ(std::system(("setcap " + std::string(capabilities) + " " + path).c_str()), 0);
        }
        return path;
    }

    // Bits: 1 may run, 2 neighbours, 4 ARP probes.
    int AsNobody(const std::string& path) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(100);
            LinuxPlatform platform;
            const NetworkRights rights = platform.GetProgramRights(path);
            ::_exit((platform.MayRunProgram(path) ? 1 : 0) | (rights.canChangeNeighbours ? 2 : 0) |
                    (rights.canProbeArp ? 4 : 0));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string directory_;
};

TEST_F(ProgramRightsTest, AProgramsRightsAreItsEffectiveFileCapabilities) {
    struct Case {
        const char* name;
        const char* capabilities;
        mode_t mode;
        int expected;
    } cases[] = {
        {"none", "", 0755, 1},
        {"both", "cap_net_raw,cap_net_admin+ep", 0755, 7},
        {"admin only", "cap_net_admin+ep", 0755, 3},
        {"permitted, never raised", "cap_net_raw,cap_net_admin+p", 0755, 1},
        {"not for others", "cap_net_raw,cap_net_admin+ep", 0750, 6},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AsNobody(Program(("program" + std::to_string(index++)).c_str(), c.capabilities, c.mode)),
                  c.expected);
    }
    // Root runs any of them with every right.
    LinuxPlatform platform;
    const NetworkRights rights = platform.GetProgramRights(directory_ + "/program0");
    EXPECT_TRUE(rights.canChangeNeighbours && rights.canProbeArp);
}

}  // namespace
