// The job's helper on Linux: addrix-cli, which alone carries the network
// capabilities, run by the dialog as a child with pipes for its three
// standard streams.
#include "platform/linux/Descriptor.h"
#include "platform/linux/LinuxPlatform.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/capability.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// The name the helper has beside the dialog.
constexpr const char* kHelperName = "addrix-cli";

// Both ends of a new pipe, neither inherited by a child unless passed on.
struct Pipe {
    Descriptor read, write;

    bool Open() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return false;
        read = Descriptor(ends[0]);
        write = Descriptor(ends[1]);
        return true;
    }
};

// One stream of the child, cut into lines.
struct LineStream {
    Descriptor fd;
    std::string pending;

    // Moves the first whole line of `pending` into `line`.
    bool TakeLine(std::string& line) {
        const size_t end = pending.find('\n');
        if (end == std::string::npos) return false;
        line.assign(pending, 0, end);
        pending.erase(0, end + 1);
        return true;
    }
};

// A line longer than this is cut: the child's lines are short, and a child
// that never ends one must not grow the reader without bound.
constexpr size_t kMaxLine = 64 * 1024;

class LinuxChildProgram final : public ChildProgram {
public:
    LinuxChildProgram(pid_t pid, Descriptor input, Descriptor output, Descriptor error)
        : pid_(pid), input_(std::move(input)) {
        streams_[0].fd = std::move(output);
        streams_[1].fd = std::move(error);
    }

    ~LinuxChildProgram() override {
        CloseInput();
        if (!exit_) {
            Kill();
            Wait(kReapWaitMs);
        }
    }

    ReadStatus ReadLine(std::string& line, Stream& stream, uint32_t timeoutMs) override {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (size_t index = 0; index < 2; ++index) {
                if (streams_[index].TakeLine(line)) {
                    stream = index == 0 ? Stream::Output : Stream::Error;
                    return ReadStatus::Line;
                }
            }
            if (!streams_[0].fd.Valid() && !streams_[1].fd.Valid()) {
                // What a closed stream left without a line break is its last line.
                for (size_t index = 0; index < 2; ++index) {
                    if (streams_[index].pending.empty()) continue;
                    line.swap(streams_[index].pending);
                    streams_[index].pending.clear();
                    stream = index == 0 ? Stream::Output : Stream::Error;
                    return ReadStatus::Line;
                }
                return ReadStatus::Ended;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return ReadStatus::TimedOut;
            pollfd fds[2] = {{streams_[0].fd.Get(), POLLIN, 0}, {streams_[1].fd.Get(), POLLIN, 0}};
            const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
            if (ready < 0 && errno != EINTR) return ReadStatus::Ended;
            for (size_t index = 0; index < 2; ++index) {
                if (fds[index].fd < 0 || fds[index].revents == 0) continue;
                Fill(streams_[index]);
            }
        }
    }

    void CloseInput() override {
        std::lock_guard<std::mutex> lock(mutex_);
        input_.Close();
    }

    void Kill() override {
        std::lock_guard<std::mutex> lock(mutex_);
        // A reaped child's number may belong to another process by now.
        if (!exit_) ::kill(pid_, SIGKILL);
    }

    std::optional<ProgramExit> Wait(uint32_t timeoutMs) override {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (exit_) return exit_;
                int status = 0;
                const pid_t done = ::waitpid(pid_, &status, WNOHANG);
                if (done == pid_) {
                    exit_ = WIFSIGNALED(status) ? ProgramExit{true, WTERMSIG(status)}
                                                : ProgramExit{false, WEXITSTATUS(status)};
                    return exit_;
                }
                if (done < 0 && errno != EINTR) {
                    exit_ = ProgramExit{false, -1};
                    return exit_;
                }
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    static constexpr uint32_t kReapWaitMs = 2000;

    static void Fill(LineStream& stream) {
        char buffer[4096];
        const ssize_t count = ::read(stream.fd.Get(), buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (count <= 0) {
            stream.fd.Close();
            return;
        }
        stream.pending.append(buffer, static_cast<size_t>(count));
        if (stream.pending.size() > kMaxLine && stream.pending.find('\n') == std::string::npos)
            stream.pending.push_back('\n');
    }

    pid_t pid_;
    std::mutex mutex_;
    Descriptor input_;
    LineStream streams_[2];
    std::optional<ProgramExit> exit_;
};

// The capability bits that a file's "security.capability" attribute grants
// as permitted and raises as effective at exec (the lower 32 of them).
uint32_t FileCapabilities(const std::string& path) {
    // Room for the namespaced form too (set inside a user namespace), whose
    // first fields are those of the plain one.
    vfs_ns_cap_data data{};
    const ssize_t size = ::getxattr(path.c_str(), "security.capability", &data, sizeof data);
    if (size < static_cast<ssize_t>(XATTR_CAPS_SZ_2)) return 0;
    if ((data.magic_etc & VFS_CAP_FLAGS_EFFECTIVE) == 0) return 0;
    return data.data[0].permitted;
}

}  // namespace

void LinuxPlatform::SetJobHelperPath(std::string path) { jobHelperPath_ = std::move(path); }

std::string LinuxPlatform::GetJobHelperPath() {
    if (jobHelperPath_) return *jobHelperPath_;
    // The installed dialog's helper is the addrix-cli beside it; a program
    // without one beside it runs its jobs itself.
    const std::filesystem::path program = GetProgramPath();
    if (program.empty()) return {};
    // A link there (a build tree's) stands for the file it names, which is
    // the one that holds the rights and the one to name to the user.
    std::error_code error;
    const std::filesystem::path helper = std::filesystem::canonical(program.parent_path() / kHelperName, error);
    return !error && std::filesystem::is_regular_file(helper, error) ? helper.string() : std::string();
}

bool LinuxPlatform::MayRunProgram(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

NetworkRights LinuxPlatform::GetProgramRights(const std::string& path) {
    NetworkRights rights;
    if (::geteuid() == 0) return rights;
    const uint32_t capabilities = FileCapabilities(path);
    const bool raw = (capabilities & CAP_TO_MASK(CAP_NET_RAW)) != 0;
    const bool admin = (capabilities & CAP_TO_MASK(CAP_NET_ADMIN)) != 0;
    // Without CAP_NET_RAW the helper sends echo through the same unprivileged
    // socket this process could open: ping_group_range decides for both.
    rights.canSendEcho = raw || GetNetworkRights().canSendEcho;
    rights.canChangeNeighbours = admin;
    rights.canProbeArp = raw;
    return rights;
}

std::unique_ptr<ChildProgram> LinuxPlatform::StartProgram(const std::string& path,
                                                          const std::vector<std::string>& arguments) {
    Pipe input, output, error;
    if (!input.Open() || !output.Open() || !error.Open()) {
        SetLastError(static_cast<uint32_t>(errno));
        return nullptr;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    char* environment[] = {nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    // dup2 clears close-on-exec on the copies. Every other descriptor is
    // closed in the child, also one that this process, or a library in it,
    // left inheritable: the helper holds rights and gets nothing else.
    ::posix_spawn_file_actions_adddup2(&actions, input.read.Get(), STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, output.write.Get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, error.write.Get(), STDERR_FILENO);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The child starts with no signal blocked and every disposition at its
    // default, whatever this process has set up for itself.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environment);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        SetLastError(static_cast<uint32_t>(failed));
        return nullptr;
    }
    // The child's ends close here with the pipes: only the child holds them.
    return std::make_unique<LinuxChildProgram>(pid, std::move(input.write), std::move(output.read),
                                               std::move(error.read));
}
