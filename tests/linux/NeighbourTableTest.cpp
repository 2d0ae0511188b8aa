// The neighbour calls of the Linux layer against the kernel of a lab
// namespace: entries we set carry our tag, only tagged entries are ever
// replaced or removed, and the list of ours names exactly those.
#include "net/Zorvel.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/Log.h"
#include "support/LoggedLinuxPlatform.h"
#include "support/NetLab.h"
#include "support/ThreadCapabilities.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kEntryAddress = "10.213.0.50";
const MacAddress kMac(MacAddress::Bytes{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F});

IPv4Address Address(const char* text) { return IPv4Address(::inet_addr(text)); }

// A lab with host 10.213.0.1/24; entries are made from inside its host
// namespace, as the program makes them in its own.
class NeighbourTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NetLab::RunningAsRoot()) GTEST_SKIP() << "needs root: creates network namespaces";
        ASSERT_TRUE(lab.Up("10.213.0.1/24", "10.213.0.2/24"));
    }

    // Runs `call` inside the host namespace; never in the host's own table.
    template <typename Call>
    auto InLab(Call call) -> decltype(call()) {
        NetLab::Entered in(lab.HostNamespace());
        if (!in.Ok()) {
            ADD_FAILURE() << "could not enter the lab";
            return decltype(call())();
        }
        return call();
    }

    bool Set(const char* address) {
        return InLab([&] { return platform.SetNeighbour(Address(address), kMac); });
    }
    bool Remove(const char* address) {
        return InLab([&] { return platform.RemoveNeighbour(Address(address)); });
    }
    void RunIp(const std::string& command) { ASSERT_TRUE(lab.Run(lab.HostNamespace(), command)) << command; }

    // The entry as "ip neigh" shows it, without trailing blanks.
    std::string Entry(const std::string& address, const std::string& filter = "") const {
        std::string entry = lab.Capture(lab.HostNamespace(), "ip -4 neigh show " + address + filter);
        entry.erase(entry.find_last_not_of(" \n") + 1);
        return entry;
    }
    std::string TaggedEntry(const std::string& address) const { return Entry(address, " proto 173"); }

    std::string PermanentEntry(const std::string& address, const std::string& lladdr) const {
        return address + " dev " + lab.HostInterface() + " lladdr " + lladdr + " PERMANENT proto 173";
    }

    NetLab lab{"nb"};
    LinuxPlatform platform;
};

TEST_F(NeighbourTest, SetAddsATaggedPermanentEntryOnTheRoutedInterfaceAndRemoveTakesItAway) {
    ASSERT_TRUE(Set(kEntryAddress));
    EXPECT_EQ(TaggedEntry(kEntryAddress), PermanentEntry(kEntryAddress, "0a:1b:2c:3d:4e:5f"));
    ASSERT_TRUE(Remove(kEntryAddress));
    EXPECT_EQ(Entry(kEntryAddress), "");
}

TEST_F(NeighbourTest, SetReplacesDynamicEntriesAndItsOwn) {
    const char* existing[] = {
        "lladdr 02:00:00:00:00:01 nud stale",
        "lladdr 02:00:00:00:00:01 nud reachable",
        "lladdr 02:00:00:00:00:01 nud permanent proto 173",
        "nud incomplete",
        "nud failed",
    };
    for (const char* entry : existing) {
        SCOPED_TRACE(entry);
        RunIp(std::string("ip neigh replace 10.213.0.50 ") + entry + " dev " + lab.HostInterface());
        ASSERT_NE(Entry(kEntryAddress), "");
        EXPECT_TRUE(Set(kEntryAddress));
        EXPECT_EQ(TaggedEntry(kEntryAddress), PermanentEntry(kEntryAddress, "0a:1b:2c:3d:4e:5f"));
    }
}

// Someone else's entries: static ones of either kind, ones learned from
// outside, and ones another protocol tagged, whatever their state. Setting
// names the entry and changes nothing; removing and cleaning leave it.
TEST_F(NeighbourTest, ForeignEntriesAreNeverTouched) {
    struct Case {
        const char* entry;
        const char* kind;
    };
    const Case cases[] = {
        {"lladdr 02:00:00:00:00:01 nud permanent", "permanent"},
        {"lladdr 02:00:00:00:00:01 nud permanent proto 4", "permanent, protocol 4"},
        {"lladdr 02:00:00:00:00:01 nud noarp", "noarp"},
        {"lladdr 02:00:00:00:00:01 nud noarp proto 173", "noarp"},
        {"lladdr 02:00:00:00:00:01 nud stale extern_learn", "externally learned"},
        {"lladdr 02:00:00:00:00:01 nud reachable proto 4", "protocol 4"},
        {"lladdr 02:00:00:00:00:01 nud stale proto 12", "protocol 12"},
    };
    // `ip neigh show` leaves noarp entries out unless asked for every state.
    const std::string everyState = " nud all";
    for (const Case& foreign : cases) {
        SCOPED_TRACE(foreign.entry);
        RunIp(std::string("ip neigh replace 10.213.0.50 ") + foreign.entry + " dev " + lab.HostInterface());
        const std::string before = Entry(kEntryAddress, everyState);
        ASSERT_THAT(before, HasSubstr("02:00:00:00:00:01"));
        std::optional<ForeignNeighbourEntry> named;
        EXPECT_FALSE(InLab([&] { return platform.OpenNeighbourSession()->Set(Address(kEntryAddress), kMac, named); }));
        ASSERT_TRUE(named);
        EXPECT_EQ(named->address, Address(kEntryAddress));
        EXPECT_EQ(named->mac, MacAddress({0x02, 0x00, 0x00, 0x00, 0x00, 0x01}));
        EXPECT_EQ(named->kind, foreign.kind);
        EXPECT_EQ(named->interfaceName, lab.HostInterface());
        EXPECT_FALSE(Set(kEntryAddress));
        EXPECT_EQ(Entry(kEntryAddress, everyState), before);
        EXPECT_TRUE(Remove(kEntryAddress));
        EXPECT_TRUE(InLab([&] { return platform.OpenNeighbourSession()->Remove(Address(kEntryAddress)); }));
        EXPECT_EQ(Entry(kEntryAddress, everyState), before);
        EXPECT_THAT(InLab([&] { return platform.ListOwnNeighbours(); }), IsEmpty());
        RunIp("ip neigh del 10.213.0.50 dev " + lab.HostInterface());
    }
}

// A job's session: one socket for every call, targeted at the one address.
// Its removal finds the entry on the interface it set it on even after the
// route has moved elsewhere, and never takes one that became someone else's.
TEST_F(NeighbourTest, ASessionRemovesWhatItSetWhereverTheRouteGoes) {
    RunIp("ip link add addrixx0 type veth peer name addrixx1 && ip link set addrixx0 up && ip link set addrixx1 up");
    NetLab::Entered in(lab.HostNamespace());
    ASSERT_TRUE(in.Ok());
    const std::unique_ptr<NeighbourSession> session = platform.OpenNeighbourSession();
    ASSERT_TRUE(session);
    std::optional<ForeignNeighbourEntry> foreign;
    ASSERT_TRUE(session->Set(Address(kEntryAddress), kMac, foreign));
    EXPECT_FALSE(foreign);
    EXPECT_EQ(session->Check(Address(kEntryAddress), kMac), NeighbourCheck::Present);
    ASSERT_TRUE(session->FindOwn(Address(kEntryAddress)));
    EXPECT_EQ(session->FindOwn(Address(kEntryAddress))->interfaceName, lab.HostInterface());
    // The route now leads through the second link; our entry stays behind.
    RunIp("ip route add 10.213.0.50/32 dev addrixx0");
    EXPECT_EQ(session->Check(Address(kEntryAddress), kMac), NeighbourCheck::Missing);
    ASSERT_TRUE(session->Set(Address(kEntryAddress), kMac, foreign));
    EXPECT_TRUE(session->Remove(Address(kEntryAddress)));
    EXPECT_EQ(Entry(kEntryAddress), "");
    // Ours, then someone else's in its place: left.
    ASSERT_TRUE(session->Set(Address(kEntryAddress), kMac, foreign));
    RunIp("ip neigh replace 10.213.0.50 lladdr 02:00:00:00:00:01 nud permanent proto 4 dev addrixx0");
    EXPECT_TRUE(session->Remove(Address(kEntryAddress)));
    EXPECT_THAT(Entry(kEntryAddress), HasSubstr("02:00:00:00:00:01 PERMANENT proto static"));
}

// The routers of the host: its own addresses and every gateway its routes
// name, one path or several.
TEST_F(NeighbourTest, RoutersAreTheHostsAddressesAndItsRoutesNextHops) {
    RunIp("ip addr add 10.213.0.9/24 dev " + lab.HostInterface());
    RunIp("ip route add default via 10.213.0.254");
    RunIp("ip route add 10.77.0.0/16 via 10.213.0.253");
    RunIp("ip route add 10.78.0.0/16 nexthop via 10.213.0.251 nexthop via 10.213.0.252");
    const std::optional<HostRouters> routers = InLab([&] { return platform.ListRouters(); });
    ASSERT_TRUE(routers);
    EXPECT_THAT(routers->ownAddresses, ::testing::IsSupersetOf({Address("10.213.0.1"), Address("10.213.0.9"),
                                                                Address("127.0.0.1")}));
    EXPECT_THAT(routers->ownAddresses, ::testing::Not(::testing::Contains(Address("10.213.0.50"))));
    EXPECT_THAT(routers->gateways,
                ::testing::UnorderedElementsAre(Address("10.213.0.254"), Address("10.213.0.253"),
                                                Address("10.213.0.251"), Address("10.213.0.252")));
}

TEST_F(NeighbourTest, RemoveWithoutAnEntryStillCounts) {
    EXPECT_TRUE(Remove(kEntryAddress));
    EXPECT_EQ(Entry(kEntryAddress), "");
}

TEST_F(NeighbourTest, RemoveTakesOurEntriesFromEveryInterface) {
    // A second link whose own route does not lead to the address.
    RunIp("ip link add addrixx0 type veth peer name addrixx1 && ip link set addrixx0 up");
    RunIp("ip neigh replace 10.213.0.50 lladdr 02:00:00:00:00:02 nud permanent proto 173 dev addrixx0");
    ASSERT_TRUE(Set(kEntryAddress));
    EXPECT_TRUE(Remove(kEntryAddress));
    EXPECT_EQ(Entry(kEntryAddress), "");
}

TEST_F(NeighbourTest, ListsExactlyOurEntries) {
    RunIp("ip neigh replace 10.213.0.60 lladdr 02:00:00:00:00:01 nud permanent dev " + lab.HostInterface());
    RunIp("ip neigh replace 10.213.0.61 lladdr 02:00:00:00:00:02 nud stale dev " + lab.HostInterface());
    ASSERT_TRUE(Set(kEntryAddress));
    const std::vector<OwnNeighbourEntry> own = InLab([&] { return platform.ListOwnNeighbours(); });
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].address, Address(kEntryAddress));
    EXPECT_EQ(own[0].mac, kMac);
    EXPECT_EQ(own[0].interfaceName, lab.HostInterface());
}

// A host on a large flat network, or one that routes for others, holds
// thousands of static entries. Every call reads the whole table past them,
// finds exactly its own entry among them and leaves them as they were.
TEST_F(NeighbourTest, ThousandsOfStaticEntriesAreReadWholeAndKept) {
    constexpr int kStaticEntries = 4000;
    char path[] = "/tmp/addrix-neigh-XXXXXX";
    const int descriptor = ::mkstemp(path);
    ASSERT_GE(descriptor, 0);
    ::close(descriptor);
    {
        std::ofstream batch(path);
        for (int i = 0; i < kStaticEntries; ++i) {
            char line[128];
            std::snprintf(line, sizeof line, "neigh add 10.220.%d.%d lladdr 02:00:00:00:%02x:%02x nud permanent dev %s\n",
                          i / 250, 1 + i % 250, i / 256, i % 256, lab.HostInterface().c_str());
            batch << line;
        }
    }
    const bool added = lab.Run(lab.HostNamespace(), std::string("ip -batch ") + path);
    std::remove(path);
    ASSERT_TRUE(added);
    const std::string statics = "ip -4 neigh show nud permanent";
    const std::string before = lab.Capture(lab.HostNamespace(), statics);
    ASSERT_EQ(lab.Capture(lab.HostNamespace(), statics + " | wc -l"), std::to_string(kStaticEntries) + "\n");

    ASSERT_TRUE(Set(kEntryAddress));
    EXPECT_EQ(TaggedEntry(kEntryAddress), PermanentEntry(kEntryAddress, "0a:1b:2c:3d:4e:5f"));
    const std::vector<OwnNeighbourEntry> own = InLab([&] { return platform.ListOwnNeighbours(); });
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].address, Address(kEntryAddress));
    EXPECT_TRUE(Remove(kEntryAddress));
    EXPECT_EQ(Entry(kEntryAddress), "");
    EXPECT_THAT(InLab([&] { return platform.ListOwnNeighbours(); }), IsEmpty());
    EXPECT_TRUE(lab.Capture(lab.HostNamespace(), statics) == before) << "the static entries changed";
}

// Requests the kernel cannot carry out in the lab. None may leave an entry.
TEST_F(NeighbourTest, RefusedSetsLeaveNoEntry) {
    const char* refused[] = {
        "10.99.0.1",     // no route
        "10.213.0.1",    // the host's own address
        "10.213.0.255",  // broadcast
        "127.0.0.1",     // loopback
    };
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(Set(address));
        EXPECT_EQ(Entry(address), "");
    }
}

TEST_F(NeighbourTest, WithoutNetAdminNothingChanges) {
    {
        NetLab::Entered in(lab.HostNamespace());
        ASSERT_TRUE(in.Ok());
        WithoutCapabilities reduced({CAP_NET_ADMIN});
        ASSERT_TRUE(reduced.Ok());
        EXPECT_FALSE(platform.SetNeighbour(Address(kEntryAddress), kMac));
        // The refusal is told as the missing right it is.
        EXPECT_TRUE(platform.IsPermissionError(platform.GetLastError()));
    }
    EXPECT_EQ(Entry(kEntryAddress), "");
}

// What a waiting job sees of its entry as the network moves under it.
TEST_F(NeighbourTest, CheckFollowsTheEntryAndTheRoute) {
    auto check = [this](const MacAddress& mac) {
        return InLab([&] { return platform.CheckNeighbour(Address(kEntryAddress), mac); });
    };
    EXPECT_EQ(check(kMac), NeighbourCheck::Missing);
    ASSERT_TRUE(Set(kEntryAddress));
    EXPECT_EQ(check(kMac), NeighbourCheck::Present);
    EXPECT_EQ(check(MacAddress({0x02, 0xC0, 0xA7, 0x00, 0x00, 0x99})), NeighbourCheck::Missing);
    // Another MAC in its place is not our entry.
    RunIp(std::string("ip neigh replace ") + kEntryAddress + " lladdr " + "02:c0:a7:00:00:01 nud permanent dev " +
          lab.HostInterface());
    EXPECT_EQ(check(kMac), NeighbourCheck::Missing);
    ASSERT_TRUE(Set(kEntryAddress));
    EXPECT_EQ(check(kMac), NeighbourCheck::Present);
    // Down, the link loses its route and our entry; up, the route returns
    // but the entry does not.
    RunIp("ip link set " + lab.HostInterface() + " down");
    EXPECT_EQ(check(kMac), NeighbourCheck::NoRoute);
    RunIp("ip link set " + lab.HostInterface() + " up");
    for (int tries = 0; tries < 100 && check(kMac) == NeighbourCheck::NoRoute; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(check(kMac), NeighbourCheck::Missing);
    // No address, no route.
    RunIp("ip addr flush dev " + lab.HostInterface());
    EXPECT_EQ(check(kMac), NeighbourCheck::NoRoute);
}

// The probes' own calls, through the real layer: what the job logs.
class NeighbourLogTest : public NeighbourTest {
protected:
    void SetUp() override {
        NeighbourTest::SetUp();
        Log::Instance().Configure("QRM", 3, 0, nullptr, nullptr);
    }
    void TearDown() override { Log::Instance().Configure("", 2, 0, nullptr, nullptr); }
};

TEST_F(NeighbourLogTest, AddAndDeleteLogOnlyTheirRequests) {
    LoggedLinuxPlatform logged;
    EXPECT_TRUE(InLab([&] { return Zorvel::ArpAdd(Address(kEntryAddress), kMac); }));
    EXPECT_EQ(TaggedEntry(kEntryAddress), PermanentEntry(kEntryAddress, "0a:1b:2c:3d:4e:5f"));
    InLab([&] { Zorvel::ArpDel(Address(kEntryAddress)); });
    EXPECT_EQ(Entry(kEntryAddress), "");
    EXPECT_EQ(logged.DebugLines(),
              (std::vector<std::string>{"QRM:D:Zorvel::ArpAdd - Arp add ip: '10.213.0.50' for eth '0A-1B-2C-3D-4E-5F'.",
                                        "QRM:D:Zorvel::ArpDel - Arp delete ip: '10.213.0.50' "}));
}

TEST_F(NeighbourLogTest, RefusedAddLogsItsFailure) {
    LoggedLinuxPlatform logged;
    EXPECT_FALSE(InLab([&] { return Zorvel::ArpAdd(Address("10.99.0.1"), kMac); }));
    EXPECT_EQ(logged.DebugLines(),
              (std::vector<std::string>{"QRM:D:Zorvel::ArpAdd - Arp add ip: '10.99.0.1' for eth '0A-1B-2C-3D-4E-5F'.",
                                        "QRM:E:Zorvel::ArpAdd - arp failed"}));
}

}  // namespace
