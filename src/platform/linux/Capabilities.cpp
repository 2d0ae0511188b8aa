/*
 * Reads and clears the calling thread's capability sets through the raw capget and capset system
 * calls, using the version 3 layout of 32-bit words.
 */
#include "platform/linux/Capabilities.h"

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

bool HasEffectiveCapability(int capability) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // An index past the last word's bits would read outside data.
    if (capability < 0 || capability >= 32 * _LINUX_CAPABILITY_U32S_3) return false;
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    return (data[capability / 32].effective >> (capability % 32)) & 1u;
}

bool DropAllCapabilities() {
    // The ambient set would survive an exec; the others go for this process.
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // The zeroed data empties the effective, permitted and inheritable sets at once.
    return ::syscall(SYS_capset, &header, data) == 0;
}
