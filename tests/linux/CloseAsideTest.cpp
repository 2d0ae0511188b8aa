#include "platform/linux/CloseAside.h"
#include "platform/linux/PacketSocket.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

// Whether the kernel still has the packet socket of inode `inode`.
bool PacketSocketAlive(ino_t inode) {
    std::ifstream table("/proc/net/packet");
    std::string line;
    std::getline(table, line);  // the header
    while (std::getline(table, line)) {
        // The inode is the last column.
        if (line.substr(line.find_last_of(' ') + 1) == std::to_string(inode)) return true;
    }
    return false;
}

TEST(CloseAsideTest, TheSocketIsReleasedAndNoProcessOfOursIsLeft) {
    const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (fd < 0) GTEST_SKIP() << "no packet socket here (needs CAP_NET_RAW)";
    struct stat socketStat {};
    ASSERT_EQ(::fstat(fd, &socketStat), 0);
    ASSERT_TRUE(PacketSocketAlive(socketStat.st_ino));

    CloseAside(fd);

    // Closed here: the number may be taken again at once.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    // Released by the kernel once the undertaker has closed it too.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (PacketSocketAlive(socketStat.st_ino) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(PacketSocketAlive(socketStat.st_ino));
}

TEST(CloseAsideTest, APacketSocketGoneOutOfScopeIsReleased) {
    ino_t inode = 0;
    {
        std::optional<PacketSocket> socket = PacketSocket::Open(PacketSocket::Framing::WholeFrame);
        if (!socket) GTEST_SKIP() << "no packet socket here (needs CAP_NET_RAW)";
        // The socket's inode: the one packet socket this process has open.
        for (int fd = 3; fd < 1024 && inode == 0; ++fd) {
            struct stat candidate {};
            if (::fstat(fd, &candidate) == 0 && S_ISSOCK(candidate.st_mode) && PacketSocketAlive(candidate.st_ino))
                inode = candidate.st_ino;
        }
        ASSERT_NE(inode, 0u);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (PacketSocketAlive(inode) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(PacketSocketAlive(inode));
}

}  // namespace
