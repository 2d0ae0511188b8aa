// Address locks as byte-range locks in one file that the package makes.
//
// Installed, the store is the folder kInstalledFolder, root:addrix 0750, and
// in it the file kFileName, a FIFO root:addrix 0660. Members of the group
// open the file and lock bytes of it; nobody but root can make, remove,
// rename, replace or change the folder or the file, so nobody can break a
// lock that a run holds, plant a file under its name or fill /run through
// the folder. The file is a FIFO, not a regular file: a member must open it
// for writing to lock it, and what a member writes into a FIFO waits in a
// pipe buffer of bounded size, never in /run.
//
// A lock is an exclusive open-file-description lock (F_OFD_SETLK) on the
// byte at Offset(namespace inode, address): the scope of a lock is the
// network namespace of the neighbour table. A process holds one descriptor of
// the file for all its locks, opened with the first and closed with the
// last; each lock releases its own byte. The kernel releases them all when
// that descriptor closes, also when the holder dies, kill -9 included.
#pragma once

#include "platform/Platform.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class AddressLockStore {
public:
    // Fixed: the privileged helper takes no path from its caller.
    static constexpr const char* kInstalledFolder = "/run/addrix";
    static constexpr const char* kFileName = "locks";

    // The lock, or why there is none: no lock and no refusal when another
    // run holds it, otherwise `refusal` says why, in words for the user.
    struct Attempt {
        std::unique_ptr<AddressLock> lock;
        std::string refusal;
    };

    explicit AddressLockStore(std::string folder);

    // Whether nothing at all is at the folder's path: a machine without the
    // package.
    bool Missing() const;

    // Takes the lock of `address` in the calling thread's network namespace.
    // A lock that a holder of this store, in this process, already has is
    // held, as one in another process is.
    Attempt Lock(IPv4Address address) const;

    // The byte of `address` in the namespace numbered `namespaceInode`, none
    // for a number the kernel does not give a namespace. The kernel numbers
    // namespaces from 0xEFFFFFF9 up within 32 bits: the number less
    // 0xE0000000, then the address, fit in 61 bits. Every other byte is one:
    // the kernel merges the adjacent bytes of one holder into one range, and
    // a lock that is not one byte is then known to be no run's.
    static std::optional<off_t> Offset(uint64_t namespaceInode, IPv4Address address);

    // The path of the file.
    std::string FilePath() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};
