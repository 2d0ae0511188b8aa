// Address locks of the Linux layer: one holder per address and network
// namespace, across processes, released by the kernel when the holder dies.
//
// Installed, a lock is a flock on a file in the package's folder (see
// AddressLockFolder.h), which only root and the group addrix may open.
// A build tree on a machine without the package has no such folder; there a
// lock is an abstract Unix socket name (AddressLockName), bound by one socket
// at a time in a network namespace and unbound by the kernel when the
// socket's last descriptor closes. Such names carry no permissions: any user
// may bind one and so hold the address. Only the folder keeps the lock to
// the entitled.
#include "platform/linux/AddressLockFolder.h"
#include "platform/linux/Descriptor.h"
#include "platform/linux/LinuxPlatform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

// Holds the lock until its descriptor closes: a flocked file or a bound socket.
class DescriptorAddressLock : public AddressLock {
public:
    explicit DescriptorAddressLock(Descriptor descriptor) : descriptor_(std::move(descriptor)) {}

private:
    Descriptor descriptor_;
};

// The mode of every lock file: the group's members lock what others made.
constexpr mode_t kLockFileMode = 0660;

}  // namespace

std::string AddressLockFolder::FileName(uint64_t namespaceInode, IPv4Address address) {
    return "net-" + std::to_string(namespaceInode) + "-" + address.ToText();
}

bool AddressLockFolder::Missing() const {
    struct stat folder {};
    return ::lstat(path_.c_str(), &folder) != 0 && errno == ENOENT;
}

AddressLockFolder::Attempt AddressLockFolder::Lock(IPv4Address address) const {
    // The thread's own namespace: a thread may have entered another one
    // than its process's.
    struct stat network {};
    if (::stat("/proc/thread-self/ns/net", &network) != 0) return {nullptr, errno};

    const Descriptor folder(::open(path_.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.Get() < 0) return {nullptr, errno};
    const std::string name = FileName(network.st_ino, address);
    // Not followed, not inherited by children; O_NONBLOCK so that a FIFO
    // planted under the name cannot stall the open.
    Descriptor file(::openat(folder.Get(), name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                             kLockFileMode));
    if (file.Get() < 0) return {nullptr, errno};

    // The umask may have narrowed the mode of a file this process made.
    struct stat opened {};
    if (::fstat(file.Get(), &opened) != 0) return {nullptr, errno};
    if (opened.st_uid == ::geteuid() && (opened.st_mode & 07777) != kLockFileMode &&
        ::fchmod(file.Get(), kLockFileMode) != 0)
        return {nullptr, errno};

    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) return {nullptr, errno == EWOULDBLOCK ? 0 : errno};
    return {std::make_unique<DescriptorAddressLock>(std::move(file)), 0};
}

std::string LinuxPlatform::AddressLockName(IPv4Address address) { return "addrix/address/" + address.ToText(); }

namespace {

AddressLockFolder::Attempt BindAbstractName(const std::string& name) {
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    // Abstract: the name starts after a NUL byte and is not NUL-terminated.
    std::memcpy(socketAddress.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());

    Descriptor socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (socket.Get() < 0) return {nullptr, errno};
    if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&socketAddress), length) != 0)
        return {nullptr, errno == EADDRINUSE ? 0 : errno};
    return {std::make_unique<DescriptorAddressLock>(std::move(socket)), 0};
}

}  // namespace

std::unique_ptr<AddressLock> LinuxPlatform::LockAddress(IPv4Address address) {
    const AddressLockFolder folder(AddressLockFolder::kInstalledPath);
    AddressLockFolder::Attempt attempt =
        folder.Missing() ? BindAbstractName(AddressLockName(address)) : folder.Lock(address);
    SetLastError(static_cast<uint32_t>(attempt.error));
    return std::move(attempt.lock);
}
