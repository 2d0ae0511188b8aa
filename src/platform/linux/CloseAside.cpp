#include "platform/linux/CloseAside.h"

#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

namespace {

// Receives descriptors on `channel` and closes each; ends when the program
// has closed its end, which it does by ending. Only system calls: the
// program may have had other threads when it forked. Whatever else it was
// given at the fork it closes first: the program's output, reached by
// whoever waits for its end, and its locks.
[[noreturn]] void Undertake(int channel) {
    // It only closes: it keeps none of the program's rights.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    ::syscall(SYS_capset, &header, none);
    if (channel > 0) ::close_range(0, static_cast<unsigned>(channel) - 1, 0);
    ::close_range(static_cast<unsigned>(channel) + 1, UINT_MAX, 0);
    for (;;) {
        char byte;
        iovec data{&byte, 1};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t received = ::recvmsg(channel, &message, 0);
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0) ::_exit(0);
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
            int fd;
            std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
            ::close(fd);
        }
    }
}

// This process's end of the channel to its undertaker; -1 where none could
// be started.
int UndertakerChannel() {
    static std::once_flag started;
    static int channel = -1;
    std::call_once(started, [] {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
        const pid_t child = ::fork();
        if (child == 0) Undertake(ends[1]);
        ::close(ends[1]);
        if (child < 0) {
            ::close(ends[0]);
            return;
        }
        channel = ends[0];
    });
    return channel;
}

bool HandOver(int channel, int fd) {
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    ssize_t sent;
    do {
        sent = ::sendmsg(channel, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == 1;
}

}  // namespace

void CloseAside(int fd) {
    const int channel = UndertakerChannel();
    // Handed over, this close is not the socket's last.
    if (channel >= 0) HandOver(channel, fd);
    ::close(fd);
}
