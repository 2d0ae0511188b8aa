// Address locks as exclusive flocks on files in one folder. Installed, the
// folder is kInstalledPath, which the package creates root:addrix 2770: only
// root and the members of the group may open a file in it, so nobody else
// can take or hold an address's lock. The group passes to every file made
// there (setgid), and each file is made group-writable whatever the umask of
// its maker, so that every member can lock it later.
//
// One file per network namespace and address, named after both
// (FileName): the scope of a lock is the namespace of the neighbour table.
// The kernel releases a flock when the last descriptor of its open file
// closes, also when the holder dies. The files stay: removing one while
// another run opens it could leave two runs holding two files of one name.
// /run is emptied at every boot.
#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <memory>
#include <string>

class AddressLockFolder {
public:
    // Fixed: the privileged helper takes no path from its caller.
    static constexpr const char* kInstalledPath = "/run/addrix";

    // The lock, or why there is none: `error` is 0 when another holder has
    // it, otherwise the errno of the call that failed.
    struct Attempt {
        std::unique_ptr<AddressLock> lock;
        int error = 0;
    };

    explicit AddressLockFolder(std::string path) : path_(std::move(path)) {}

    // Whether nothing at all is at the path: a machine without the package.
    bool Missing() const;

    // Takes the lock of `address` in the calling thread's network namespace.
    Attempt Lock(IPv4Address address) const;

    // "net-4026531840-10.55.0.50": the inode of the network namespace, then
    // the address.
    static std::string FileName(uint64_t namespaceInode, IPv4Address address);

private:
    std::string path_;
};
