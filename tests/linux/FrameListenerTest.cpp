// The frame listener of the Linux layer inside a lab: iputils' arping on the
// device side sends ARP probes from the MAC set on its end of the veth pair;
// the listener on the host side takes only those of the wanted makers.
#include "net/DeviceFrame.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/NetLab.h"
#include "support/ThreadCapabilities.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <memory>

namespace {

constexpr uint32_t kWaitMs = 10000;

MacAddress Mac(const char* serial) { return *MacAddress::FromSerialNumber(serial); }

// "0a:1b:2c:00:00:07", as the kernel writes a MAC.
std::string KernelText(const MacAddress& mac) {
    std::string text;
    for (uint8_t byte : mac.GetBytes()) {
        char part[4];
        std::snprintf(part, sizeof part, text.empty() ? "%02x" : ":%02x", byte);
        text += part;
    }
    return text;
}

class FrameListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NetLab::RunningAsRoot()) GTEST_SKIP() << "needs root: creates network namespaces";
        ASSERT_TRUE(lab.Up("10.213.0.1/24"));
    }

    // The device side takes `mac` and probes for an address once.
    void ProbeFrom(const std::string& mac) {
        const std::string link = lab.DeviceInterface();
        ASSERT_TRUE(lab.Run(lab.DeviceNamespace(), "ip link set " + link + " down && ip link set " + link +
                                                       " address " + mac + " && ip link set " + link + " up"));
        // arping -D exits 1 when nobody answers, as here.
        lab.Run(lab.DeviceNamespace(), "timeout 10 arping -D -c 1 -w 1 -I " + link + " 10.213.0.77 >/dev/null");
    }

    FrameListenerResult Listen(const std::string& interfaceName, const char* prefix, unsigned digits) {
        NetLab::Entered in(lab.HostNamespace());
        if (!in.Ok()) {
            ADD_FAILURE() << "could not enter the lab";  // never listen outside it
            return {FrameListenerResult::Status::Failed, nullptr};
        }
        return platform.ListenForFrames(interfaceName, Mac(prefix), digits);
    }

    // The next frame's reading, with the interface it came in on.
    std::optional<DeviceFrame> Next(FrameListener& listener, std::string& interfaceName) {
        std::vector<uint8_t> bytes;
        if (listener.Receive(bytes, interfaceName, kWaitMs, nullptr) != FrameListener::Status::Frame) return std::nullopt;
        return ReadDeviceFrame(bytes);
    }

    NetLab lab{"fl"};
    LinuxPlatform platform;
};

TEST_F(FrameListenerTest, OnlyFramesFromTheWantedPrefixReachTheProgram) {
    // Probes from three MACs in this order; each listener's first frame is
    // the first probe from a MAC its prefix takes.
    struct Case {
        const char* prefix;
        unsigned digits;
        const char* firstSource;
    } cases[] = {
        {"02C0A7000000", 6, "02C0A7000005"},
        {"02C0A0000000", 5, "02C0A7000005"},  // half a byte
        {"02C0A7000005", 12, "02C0A7000005"},
        {"02C0A7000006", 12, "02C0A7000006"},
        {"0A1B2C000000", 11, "0A1B2C000007"},
    };
    std::vector<std::unique_ptr<FrameListener>> listeners;
    for (const Case& c : cases) {
        FrameListenerResult opened = Listen(lab.HostInterface(), c.prefix, c.digits);
        ASSERT_EQ(opened.status, FrameListenerResult::Status::Ok) << c.prefix;
        listeners.push_back(std::move(opened.listener));
    }
    ProbeFrom("0a:1b:2c:00:00:07");
    ProbeFrom("02:c0:a7:00:00:05");
    ProbeFrom("02:c0:a7:00:00:06");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].prefix + std::string("/") + std::to_string(cases[i].digits));
        // The kernel's own IPv6 chatter on the device side may come before a probe.
        std::string interfaceName;
        std::optional<DeviceFrame> frame;
        for (int frames = 0; frames < 20 && (!frame || frame->kind != FrameKind::ArpProbe); ++frames) {
            frame = Next(*listeners[i], interfaceName);
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->source, Mac(cases[i].firstSource));
            EXPECT_EQ(interfaceName, lab.HostInterface());
        }
        EXPECT_EQ(frame->kind, FrameKind::ArpProbe);
    }
}

TEST_F(FrameListenerTest, EveryAdapterAndEveryMakerButNeverWhatThisHostSends) {
    FrameListenerResult opened = Listen("", "000000000000", 0);
    ASSERT_EQ(opened.status, FrameListenerResult::Status::Ok);
    // The host's own probe is sent, not received.
    lab.Run(lab.HostNamespace(), "timeout 10 arping -D -c 1 -w 1 -I " + lab.HostInterface() + " 10.213.0.78 >/dev/null");
    ProbeFrom("0a:1b:2c:00:00:07");
    const std::string hostMac = lab.Capture(lab.HostNamespace(), "cat /sys/class/net/" + lab.HostInterface() + "/address");
    std::string interfaceName;
    std::optional<DeviceFrame> frame;
    for (int frames = 0; frames < 20 && (!frame || frame->source != Mac("0A1B2C000007")); ++frames) {
        frame = Next(*opened.listener, interfaceName);
        ASSERT_TRUE(frame);
        EXPECT_EQ(hostMac.find(KernelText(frame->source)), std::string::npos) << "a frame this host sent";
        EXPECT_EQ(interfaceName, lab.HostInterface());
    }
    EXPECT_EQ(frame->source, Mac("0A1B2C000007"));
}

// The device side pings this host and a host that is not there, each by
// unicast to a MAC it knows (no ARP asked first), then probes by broadcast:
// only the probe, and the IPv6 chatter the kernel sends to groups, reach the
// program.
TEST_F(FrameListenerTest, OnlyFramesToEveryoneReachTheProgram) {
    FrameListenerResult opened = Listen(lab.HostInterface(), "000000000000", 0);
    ASSERT_EQ(opened.status, FrameListenerResult::Status::Ok);
    const std::string link = lab.DeviceInterface();
    std::string hostMac = lab.Capture(lab.HostNamespace(), "cat /sys/class/net/" + lab.HostInterface() + "/address");
    hostMac.erase(hostMac.find_last_not_of('\n') + 1);
    ASSERT_TRUE(lab.Run(lab.DeviceNamespace(),
                        "ip addr add 10.213.0.2/24 dev " + link + " && ip neigh replace 10.213.0.1 lladdr " + hostMac +
                            " nud permanent dev " + link + " && ip neigh replace 10.213.0.99 lladdr 02:00:00:00:00:99" +
                            " nud permanent dev " + link));
    // The host answers the first; nobody answers the second.
    lab.Run(lab.DeviceNamespace(), "ping -c 3 -i 0.2 -W 1 10.213.0.1 >/dev/null; ping -c 3 -i 0.2 -W 1 10.213.0.99 >/dev/null");
    ProbeFrom("0a:1b:2c:00:00:07");
    std::string interfaceName;
    std::optional<DeviceFrame> frame;
    for (int frames = 0; frames < 20 && (!frame || frame->kind != FrameKind::ArpProbe); ++frames) {
        frame = Next(*opened.listener, interfaceName);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->toGroup) << FrameKindText(frame->kind) << " from " << KernelText(frame->source);
    }
    EXPECT_EQ(frame->kind, FrameKind::ArpProbe);
}

// What the kernel counts of every multicast group the adapter takes in:
// "allmulti N" of `ip -d link show`.
int AllMulticastCount(const NetLab& lab, const std::string& interfaceName) {
    const std::string text = lab.Capture(lab.HostNamespace(), "ip -d link show " + interfaceName +
                                                                  " | grep -o 'allmulti [0-9]*' | cut -d' ' -f2");
    return text.empty() ? -1 : std::stoi(text);
}

// The listener has the Ethernet adapters it listens on take every multicast
// group, loopback not, and the kernel drops that with the listener: the
// adapters are as they were, and their own flags never changed.
TEST_F(FrameListenerTest, EveryMulticastGroupIsTakenOnlyWhileListeningAndOnlyOnEthernet) {
    const std::string link = lab.HostInterface();
    const std::string flagsBefore = lab.Capture(lab.HostNamespace(), "cat /sys/class/net/" + link + "/flags");
    ASSERT_EQ(AllMulticastCount(lab, link), 0);
    ASSERT_EQ(AllMulticastCount(lab, "lo"), 0);
    for (const std::string& listenedOn : {link, std::string()}) {
        SCOPED_TRACE(listenedOn.empty() ? "every adapter" : listenedOn);
        {
            FrameListenerResult opened = Listen(listenedOn, "02C0A7000000", 6);
            ASSERT_EQ(opened.status, FrameListenerResult::Status::Ok);
            EXPECT_EQ(AllMulticastCount(lab, link), 1);
            EXPECT_EQ(AllMulticastCount(lab, "lo"), 0);
        }
        EXPECT_EQ(AllMulticastCount(lab, link), 0);
        EXPECT_EQ(lab.Capture(lab.HostNamespace(), "cat /sys/class/net/" + link + "/flags"), flagsBefore);
    }
}

TEST_F(FrameListenerTest, AWaitEndsWhenItsCancelEventFires) {
    FrameListenerResult opened = Listen(lab.HostInterface(), "02C0A7000000", 6);
    ASSERT_EQ(opened.status, FrameListenerResult::Status::Ok);
    std::unique_ptr<CancelEvent> cancel = platform.CreateCancelEvent();
    cancel->Fire();
    std::vector<uint8_t> bytes;
    std::string interfaceName;
    EXPECT_EQ(opened.listener->Receive(bytes, interfaceName, kWaitMs, cancel.get()), FrameListener::Status::Cancelled);
}

TEST_F(FrameListenerTest, NoInterfaceOrNoRightsNoListener) {
    EXPECT_EQ(Listen("nosuch0", "02C0A7000000", 6).status, FrameListenerResult::Status::NoInterface);
    WithoutCapabilities reduced({CAP_NET_RAW});
    ASSERT_TRUE(reduced.Ok());
    EXPECT_EQ(Listen(lab.HostInterface(), "02C0A7000000", 6).status, FrameListenerResult::Status::NoRights);
}

}  // namespace
