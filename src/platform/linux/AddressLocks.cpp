// Address locks of the Linux layer: one holder per address and network
// namespace, across processes, released by the kernel when the holder dies.
//
// Installed, a lock is a byte-range lock in the package's lock file (see
// AddressLockStore.h), which only root and the group addrix may open and
// only root may change. A build tree on a machine without the package has no
// such folder; there a lock is an abstract Unix socket name
// (AddressLockName), bound by one socket at a time in a network namespace
// and unbound by the kernel when the socket's last descriptor closes. Such
// names carry no permissions: any user may bind one and so hold the address.
// Only the package's file keeps the lock to the entitled.
#include "platform/linux/AddressLockStore.h"
#include "platform/linux/Descriptor.h"
#include "platform/linux/LinuxPlatform.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace {

// The name of group `gid` for a message, or its number.
std::string GroupName(gid_t gid) {
    group entry {};
    group* found = nullptr;
    std::vector<char> buffer(4096);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->gr_name;
    return std::to_string(gid);
}

std::string SystemText(int error) { return std::strerror(error); }

}  // namespace

// The descriptor of the file, open while this process holds a lock of the
// store, and the bytes it holds.
struct AddressLockStore::Shared {
    explicit Shared(std::string folder) : folder(std::move(folder)) {}

    std::string FilePath() const { return folder + "/" + kFileName; }

    // Opens the file, once it is proven to be the package's: "" when open,
    // otherwise why not.
    std::string Open() {
        const Descriptor directory(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!directory.Valid()) return folder + ": " + SystemText(errno);
        struct stat place {};
        if (::fstat(directory.Get(), &place) != 0) return folder + ": " + SystemText(errno);
        // Only root may have made or changed what is in the folder.
        if (place.st_uid != 0 || (place.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return folder + " is not the package's folder of the address locks: it must belong to root, and "
                            "nobody else may write to it";
        Descriptor opened(::openat(directory.Get(), kFileName,
                                   O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!opened.Valid()) {
            const int error = errno;
            if (error == EACCES || error == EPERM)
                return FilePath() + ": " + SystemText(error) + ": only root and the members of the group " +
                       GroupName(place.st_gid) + " may take an address lock";
            if (error == ENOENT)
                return FilePath() + ": " + SystemText(error) +
                       ": the package makes it when it is installed and at every boot";
            return FilePath() + ": " + SystemText(error);
        }
        struct stat made {};
        if (::fstat(opened.Get(), &made) != 0) return FilePath() + ": " + SystemText(errno);
        if (!S_ISFIFO(made.st_mode) || made.st_uid != 0 || (made.st_gid != 0 && made.st_gid != place.st_gid) ||
            (made.st_mode & S_IWOTH) != 0)
            return FilePath() + " is not the package's lock file: it must be a FIFO of root and of the group " +
                   GroupName(place.st_gid) + " that others may not write to";
        file = std::move(opened);
        return {};
    }

    // Sets one byte's lock of the open file: F_WRLCK or F_UNLCK.
    bool SetByte(off_t offset, short type) const {
        struct flock byte {};
        byte.l_type = type;
        byte.l_whence = SEEK_SET;
        byte.l_start = offset;
        byte.l_len = 1;
        return ::fcntl(file.Get(), F_OFD_SETLK, &byte) == 0;
    }

    // After a refused byte: "" when a run holds it, as a run takes it (one
    // byte, an open file's lock), otherwise who holds it instead.
    std::string Holder(off_t offset, IPv4Address address) const {
        struct flock wanted {};
        wanted.l_type = F_WRLCK;
        wanted.l_whence = SEEK_SET;
        wanted.l_start = offset;
        wanted.l_len = 1;
        if (::fcntl(file.Get(), F_OFD_GETLK, &wanted) != 0) return FilePath() + ": " + SystemText(errno);
        // Let go meanwhile: it was held a moment ago.
        if (wanted.l_type == F_UNLCK) return {};
        if (wanted.l_pid == -1 && wanted.l_type == F_WRLCK && wanted.l_start == offset && wanted.l_len == 1)
            return {};
        std::string holder = wanted.l_pid > 0 ? "process " + std::to_string(wanted.l_pid) : "a process";
        return "the lock of " + address.ToText() + " in " + FilePath() + " is held by " + holder +
               ", which is not a run of addrix";
    }

    // Closes the file once no lock of this process needs it, so that the
    // next lock opens the file that is there then.
    void CloseIfUnused() {
        if (held.empty()) file.Close();
    }

    const std::string folder;
    std::mutex mutex;
    Descriptor file;
    std::set<off_t> held;
};

namespace {

// Holds one byte of the store's file until destroyed.
class ByteAddressLock : public AddressLock {
public:
    ByteAddressLock(std::shared_ptr<AddressLockStore::Shared> store, off_t offset)
        : store_(std::move(store)), offset_(offset) {}
    ~ByteAddressLock() override {
        const std::lock_guard<std::mutex> guard(store_->mutex);
        store_->SetByte(offset_, F_UNLCK);
        store_->held.erase(offset_);
        store_->CloseIfUnused();
    }
    ByteAddressLock(const ByteAddressLock&) = delete;
    ByteAddressLock& operator=(const ByteAddressLock&) = delete;

private:
    std::shared_ptr<AddressLockStore::Shared> store_;
    off_t offset_;
};

}  // namespace

AddressLockStore::AddressLockStore(std::string folder) : shared_(std::make_shared<Shared>(std::move(folder))) {}

std::string AddressLockStore::FilePath() const { return shared_->FilePath(); }

std::optional<off_t> AddressLockStore::Offset(uint64_t namespaceInode, IPv4Address address) {
    constexpr uint64_t kFirstInode = 0xE0000000u;
    if (namespaceInode < kFirstInode || namespaceInode > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<off_t>((((namespaceInode - kFirstInode) << 32) | ntohl(address.GetNetworkOrder())) << 1);
}

bool AddressLockStore::Missing() const {
    struct stat folder {};
    return ::lstat(shared_->folder.c_str(), &folder) != 0 && errno == ENOENT;
}

AddressLockStore::Attempt AddressLockStore::Lock(IPv4Address address) const {
    // The thread's own namespace: a thread may have entered another one
    // than its process's.
    struct stat network {};
    if (::stat("/proc/thread-self/ns/net", &network) != 0)
        return {nullptr, "/proc/thread-self/ns/net: " + SystemText(errno)};
    const std::optional<off_t> offset = Offset(network.st_ino, address);
    if (!offset) return {nullptr, "the network namespace " + std::to_string(network.st_ino) + " has no address lock"};

    Shared& store = *shared_;
    const std::lock_guard<std::mutex> guard(store.mutex);
    if (store.held.count(*offset) != 0) return {};
    if (!store.file.Valid()) {
        std::string refusal = store.Open();
        if (!refusal.empty()) return {nullptr, std::move(refusal)};
    }
    if (!store.SetByte(*offset, F_WRLCK)) {
        const int error = errno;
        std::string refusal = error == EAGAIN || error == EACCES ? store.Holder(*offset, address)
                                                                 : store.FilePath() + ": " + SystemText(error);
        store.CloseIfUnused();
        return {nullptr, std::move(refusal)};
    }
    store.held.insert(*offset);
    return {std::make_unique<ByteAddressLock>(shared_, *offset), {}};
}

std::string LinuxPlatform::AddressLockName(IPv4Address address) { return "addrix/address/" + address.ToText(); }

namespace {

// Holds the lock until its socket closes.
class SocketAddressLock : public AddressLock {
public:
    explicit SocketAddressLock(Descriptor socket) : socket_(std::move(socket)) {}

private:
    Descriptor socket_;
};

// The name bound, or null with the last error: 0 when it is bound already.
std::unique_ptr<AddressLock> BindAbstractName(const std::string& name, int& error) {
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    // Abstract: the name starts after a NUL byte and is not NUL-terminated.
    std::memcpy(socketAddress.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());

    Descriptor socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    error = 0;
    if (!socket.Valid()) {
        error = errno;
        return nullptr;
    }
    if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&socketAddress), length) != 0) {
        error = errno == EADDRINUSE ? 0 : errno;
        return nullptr;
    }
    return std::make_unique<SocketAddressLock>(std::move(socket));
}

// Per thread, why the latest lock of the package's store was refused.
thread_local std::string lockRefusal;

}  // namespace

std::optional<std::string> LinuxPlatform::AddressLockRefusal() {
    if (lockRefusal.empty()) return std::nullopt;
    return lockRefusal;
}

std::unique_ptr<AddressLock> LinuxPlatform::LockAddress(IPv4Address address) {
    // One store for the process: its locks share one descriptor.
    static const AddressLockStore installed(AddressLockStore::kInstalledFolder);
    if (installed.Missing()) {
        int error = 0;
        std::unique_ptr<AddressLock> lock = BindAbstractName(AddressLockName(address), error);
        SetLastError(static_cast<uint32_t>(error));
        return lock;
    }
    AddressLockStore::Attempt attempt = installed.Lock(address);
    SetLastError(attempt.refusal.empty() ? 0 : kAddressLockRefused);
    if (!attempt.refusal.empty()) lockRefusal = std::move(attempt.refusal);
    return std::move(attempt.lock);
}
