/*
 * Checks the warning text built from a set of network rights, a flag saying whether
 * neighbour-table rights are needed, and an executable path. A parameterised suite covers rights
 * granted as capabilities. When nothing needed is missing the warning is empty; otherwise it lists
 * the missing capabilities and gives a setcap command for the path. A second test covers rights
 * granted by elevation, where the warning asks for an elevated prompt and names no capability.
 * Each test builds a scoped fake platform first.
 */
#include "net/NetworkRightsWarning.h"
#include "platform/fake/FakePlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;

struct RightsCase {
    const char* name;
    NetworkRights rights;
    // When false, a missing neighbour right is not reported, as the NoNeighboursNotNeeded case
    // shows.
    bool needsNeighbours;
    const char* missing;  // null: no warning
};

// Lets gtest name a failing case by its `name` instead of dumping the struct's bytes.
void PrintTo(const RightsCase& c, std::ostream* os) { *os << c.name; }

class NetworkRightsWarningTest : public ::testing::TestWithParam<RightsCase> {
protected:
    ScopedFakePlatform platform;
};

TEST_P(NetworkRightsWarningTest, NamesWhatIsMissingAndHowToGrantIt) {
    const RightsCase& c = GetParam();
    const std::string warning = NetworkRightsWarning(c.rights, c.needsNeighbours, "/opt/addrix/addrix");
    if (!c.missing) {
        EXPECT_EQ(warning, "");
        return;
    }
    // For the "Neither" case the expected list puts CAP_NET_RAW first and separates the two with a
    // comma and a space.
    EXPECT_THAT(warning, HasSubstr(std::string("TARVIK Addrix lacks network rights it needs: ") + c.missing + "."));
    EXPECT_THAT(warning, HasSubstr("setcap cap_net_raw,cap_net_admin+ep /opt/addrix/addrix"));
}

// The last argument names each instance after its case, so case names must stay unique and usable
// as test names.
INSTANTIATE_TEST_SUITE_P(
    Rights, NetworkRightsWarningTest,
    ::testing::Values(RightsCase{"All", {true, true}, true, nullptr},
                      RightsCase{"NoEcho", {false, true}, true, "CAP_NET_RAW"},
                      RightsCase{"NoNeighbours", {true, false}, true, "CAP_NET_ADMIN"},
                      RightsCase{"Neither", {false, false}, true, "CAP_NET_RAW, CAP_NET_ADMIN"},
                      RightsCase{"NoNeighboursNotNeeded", {true, false}, false, nullptr},
                      RightsCase{"NoEchoNeighboursNotNeeded", {false, false}, false, "CAP_NET_RAW"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where an elevated token grants every right at once, the warning asks for
// that, whichever right is missing, and names no capability.
TEST(NetworkRightsWarningByElevation, AsksForAnElevatedPrompt) {
    ScopedFakePlatform platform;
    const NetworkRights missing[] = {{false, true, NetworkRights::Grant::Elevation},
                                     {true, false, NetworkRights::Grant::Elevation}};
    for (const NetworkRights& rights : missing) {
        const std::string warning = NetworkRightsWarning(rights, true, "addrix-cli");
        EXPECT_THAT(warning, HasSubstr("TARVIK Addrix cannot change the neighbour (ARP) table"));
        EXPECT_THAT(warning, HasSubstr("run it from an elevated prompt"));
        EXPECT_THAT(warning, ::testing::Not(HasSubstr("CAP_")));
    }
    // Under elevation there is no warning when every right is present, or when only the neighbour
    // right is missing and it is not needed.
    EXPECT_EQ(NetworkRightsWarning({true, true, NetworkRights::Grant::Elevation}, true, "addrix-cli"), "");
    EXPECT_EQ(NetworkRightsWarning({true, false, NetworkRights::Grant::Elevation}, false, "addrix-cli"), "");
}

}  // namespace
