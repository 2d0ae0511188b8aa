/*
 * Checks SetIPApp start-up with a RecordingApplicationView that counts main dialogs and records
 * message boxes instead of showing them. InitInstance returns false in every run here; with
 * sockets available it configures the shared log and opens the main dialog once. Missing network
 * rights bring one exclamation box naming the absent capabilities and the setcap command for the
 * program path, yet the dialog still opens. When a job helper holds the rights, the user's
 * permission to run it and the helper's own rights decide the box.
 */
#include "dialog/SetIPApp.h"

#include "FakeView.h"
#include "net/NetUtil.h"
#include "platform/fake/FakePlatform.h"
#include "support/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;

// Start-up's view: records boxes and main dialogs.
class RecordingApplicationView : public ApplicationView {
public:
    void ShowMessage(const std::string& text, MessageIcon icon, const std::string& caption) override {
        shown.push_back({text, icon, caption});
    }
    void RunMainDialog(const DialogServices&) override { ++mainDialogs; }
    // A fixed path, so that the expected setcap line can name it.
    std::string ProgramPath() override { return "/opt/addrix/addrix"; }

    std::vector<ShownMessage> shown;
    int mainDialogs = 0;
};

class SetIPAppTest : public ::testing::Test {
protected:
    void SetUp() override { ResetOsVersionClassForTesting(); }
    // Log::Instance is shared by the whole process, so it is set back to an empty tag and levels 2
    // and 0; a later test does not inherit the configuration InitInstance made.
    void TearDown() override { Log::Instance().Configure("", 2, 0, nullptr, nullptr); }

    void Run() {
        SetIPApp startUp(view, DialogServices(*platform));
        // InitInstance returns false even after the main dialog has run.
        EXPECT_FALSE(startUp.InitInstance());
    }

    ScopedFakePlatform platform;
    RecordingApplicationView view;
};

TEST_F(SetIPAppTest, ConfiguresTheLogAndRunsTheMainDialog) {
    Run();
    EXPECT_EQ(Log::Instance().ModuleTag(), "QRM");
    EXPECT_EQ(Log::Instance().DebuggerLevel(), 3);
    EXPECT_EQ(Log::Instance().FileLevel(), 0);
    EXPECT_FALSE(Log::Instance().FilePath().has_value());
    EXPECT_TRUE(view.shown.empty());
    EXPECT_EQ(view.mainDialogs, 1);
}

TEST_F(SetIPAppTest, WithoutSocketsItShowsMessage230AndNoDialog) {
    platform->socketsAvailable = false;
    Run();
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].text, "Windows sockets initialization failed.");
    EXPECT_EQ(view.shown[0].caption, "Addrix");
    EXPECT_EQ(view.shown[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(view.mainDialogs, 0);
}

struct RightsCase {
    const char* name;
    bool canSendEcho;
    bool canChangeNeighbours;
    const char* missing;
};

// Lets gtest print a case by its name.
std::ostream& operator<<(std::ostream& out, const RightsCase& c) { return out << c.name; }

class MissingRights : public SetIPAppTest, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(MissingRights, AreNamedOnceWithTheWayToGrantThem) {
    // Each case withholds one right or both; with both missing the names come raw first, then
    // admin, separated by a comma.
    platform->rights = NetworkRights{GetParam().canSendEcho, GetParam().canChangeNeighbours};
    Run();
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(view.shown[0].caption, "Addrix");
    const std::string& text = view.shown[0].text;
    EXPECT_THAT(text, HasSubstr(std::string("rights it needs: ") + GetParam().missing + "."));
    EXPECT_THAT(text, HasSubstr("setcap cap_net_raw,cap_net_admin+ep /opt/addrix/addrix"));
    EXPECT_THAT(text, HasSubstr("TARVIK Addrix"));
    // The warning does not stop start-up; the main dialog still runs once.
    EXPECT_EQ(view.mainDialogs, 1);
}

INSTANTIATE_TEST_SUITE_P(Rights, MissingRights,
                         ::testing::Values(RightsCase{"NoEcho", false, true, "CAP_NET_RAW"},
                                           RightsCase{"NoNeighbours", true, false, "CAP_NET_ADMIN"},
                                           RightsCase{"Neither", false, false, "CAP_NET_RAW, CAP_NET_ADMIN"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where a helper holds the rights, the dialog's own count for nothing: the
// user must be allowed to run the helper, and the helper must hold them.
TEST_F(SetIPAppTest, WithAHelperItsRightsAndTheUsersAccessToItCount) {
    const std::string helper = "/usr/bin/addrix-cli";
    struct Case {
        const char* name;
        bool mayRun;
        NetworkRights helperRights;
        std::string shown;  // empty: no message
    } cases[] = {
        {"a member, the helper with both rights", true, NetworkRights{}, ""},
        {"not a member", false, NetworkRights{},
         "TARVIK Addrix cannot assign addresses for you: its network rights belong to its helper " + helper +
             ", which only members of the group addrix may run.\n\nAsk an administrator to add you to the group "
             "(sudo adduser $USER addrix), then log in again."},
        {"a member, the helper without CAP_NET_ADMIN", true, NetworkRights{true, false}, "CAP_NET_ADMIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.shown.clear();
        view.mainDialogs = 0;
        // Each round takes away every local right, ARP probing included, so only the helper
        // settings decide the message.
        platform->rights = NetworkRights{false, false};
        platform->rights.canProbeArp = false;
        platform->jobHelperPath = helper;
        platform->mayRunHelper = c.mayRun;
        platform->helperRights = c.helperRights;
        Run();
        EXPECT_EQ(view.mainDialogs, 1);
        // The first case shows that a default NetworkRights counts as holding both rights: a
        // member sees no box.
        if (c.shown.empty()) {
            EXPECT_TRUE(view.shown.empty());
            continue;
        }
        ASSERT_EQ(view.shown.size(), 1u);
        EXPECT_EQ(view.shown[0].icon, MessageIcon::Exclamation);
        // A member whose helper lacks a right gets the capability message with setcap aimed at the
        // helper; a non-member gets only the group message, word for word.
        if (c.mayRun) {
            EXPECT_THAT(view.shown[0].text, HasSubstr("rights it needs: " + c.shown + "."));
            EXPECT_THAT(view.shown[0].text, HasSubstr("setcap cap_net_raw,cap_net_admin+ep " + helper));
        } else {
            EXPECT_EQ(view.shown[0].text, c.shown);
        }
    }
}

}  // namespace
