// The Win32 view of the main dialog under the real (or Wine's) window
// system, on the fake platform: created without a loop of its own and driven
// by window messages, as the user's clicks and the job's outcomes arrive.
#include "dialog/AboutBox.h"
#include "net/NetUtil.h"
#include "platform/fake/FakePlatform.h"
#include "support/FakeDeviceNetwork.h"
#include "win32/HwndMacroWindow.h"
#include "win32/Win32MainDialog.h"
#include "win32/Win32MessageBoxes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;

// Handles the thread's queued messages, as a dialog's loop does.
void PumpMessages(HWND dialog) {
    // Drains the queue without blocking; with a dialog given, IsDialogMessageA handles its keys as
    // the dialog's loop would.
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (dialog && ::IsDialogMessageA(dialog, &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

struct ShownBox {
    std::string text;
    MessageIcon icon;
    std::string caption;
};

// Boxes answered with OK at once; like a real box's loop, each first
// handles what was posted so far.
class RecordingBoxes : public Win32MessageBoxes {
public:
    // Installs this object through Win32MessageBoxes::Install and removes it on destruction.
    RecordingBoxes() { Install(this); }
    ~RecordingBoxes() override { Install(nullptr); }
    void Show(HWND owner, const std::string& text, MessageIcon icon, const std::string& caption) override {
        shown.push_back({text, icon, caption});
        // Pumps before returning, as a modal box's own loop would, so messages posted before the
        // box are handled by then.
        PumpMessages(owner);
    }
    std::vector<ShownBox> shown;
};

class Win32DialogTest : public ::testing::Test {
protected:
    // Twelve characters, the serial field's limit.
    static constexpr const char* kSerial = "02C0A7A1B2C3";

    // The IP address and progress classes must be registered before Create builds the dialog from
    // its template.
    void SetUp() override {
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_INTERNET_CLASSES | ICC_PROGRESS_CLASS};
        ASSERT_TRUE(::InitCommonControlsEx(&controls));
        window = dialog.Create();
        ASSERT_NE(window, nullptr) << "no window (is there a display?)";
        ::ShowWindow(window, SW_SHOW);
        PumpMessages(window);
    }

    void TearDown() override {
        if (window) ::DestroyWindow(window);
        PumpMessages(nullptr);
        // Destroys the window, pumps what that posted, then joins the fake network's workers.
        network.JoinWorkers();
    }

    HWND Item(int id) { return ::GetDlgItem(window, id); }
    std::string Text(int id) { return WindowText(Item(id)); }
    bool Enabled(int id) { return ::IsWindowEnabled(Item(id)); }
    // DM_GETDEFID keeps the default button's id in its low word.
    int DefaultButton() { return LOWORD(::SendMessageA(window, DM_GETDEFID, 0, 0)); }
    // The control that has the focus, or the address control for one of its fields.
    int FocusedId() {
        HWND focused = ::GetFocus();
        if (focused && ::IsChild(Item(ControlIds::kAddress), focused)) return ControlIds::kAddress;
        return focused ? ::GetDlgCtrlID(focused) : 0;
    }
    HWND AddressField(int field) {
        HWND child = ::GetWindow(Item(ControlIds::kAddress), GW_CHILD);
        for (int i = 0; i < field && child; ++i) child = ::GetWindow(child, GW_HWNDNEXT);
        return child;
    }

    void Click(int id) {
        ::SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
    }
    // Sets the serial text, and sets all four address fields at once through IPM_SETADDRESS.
    void Enter(const char* serial, DWORD address) {
        ::SetDlgItemTextA(window, ControlIds::kSerialNumber, serial);
        ::SendDlgItemMessageA(window, ControlIds::kAddress, IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
    }
    void StartAssignment() {
        Enter(kSerial, MAKEIPADDRESS(192, 168, 5, 77));
        Click(ControlIds::kSetIPButton);
        ASSERT_TRUE(dialog.Behaviour().IsBusy());
    }
    // Polls in real time with steady_clock, pumping on each pass, and returns false after
    // timeoutMs.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            PumpMessages(window);
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            ::Sleep(1);
        }
    }

    // The idle state: every control enabled, Exit no longer reading Cancel, the hint hidden and
    // the bar back at 0; the default button and focus depend on the outcome.
    void ExpectIdle(int defaultButton, int focused) {
        EXPECT_FALSE(dialog.Behaviour().IsBusy());
        for (int id : {ControlIds::kSerialNumber, ControlIds::kAddress, ControlIds::kSetIPButton,
                       ControlIds::kHomePageButton, ControlIds::kExitButton})
            EXPECT_TRUE(Enabled(id)) << id;
        EXPECT_EQ(Text(ControlIds::kExitButton), "E&xit");
        EXPECT_FALSE(::IsWindowVisible(Item(ControlIds::kHint)));
        EXPECT_EQ(::SendDlgItemMessageA(window, ControlIds::kProgressBar, PBM_GETPOS, 0, 0), 0);
        EXPECT_EQ(DefaultButton(), defaultButton);
        EXPECT_EQ(FocusedId(), focused);
    }

    ScopedFakePlatform platform;
    FakeDeviceNetwork network{*platform};
    // Atomic flags of the fake network; the success test sets deviceAnswers after the job has
    // started, so the change must reach the job while it runs.
    std::atomic<bool>& addressInUse = network.addressInUse;
    std::atomic<bool>& deviceAnswers = network.deviceAnswers;
    // Declared before dialog, so the boxes are installed before the dialog is created and removed
    // only after it is destroyed.
    RecordingBoxes boxes;
    Win32MainDialog dialog{DialogServices(*platform)};
    HWND window = nullptr;
};

TEST_F(Win32DialogTest, OpensIdleWithTheTemplatesLook) {
    EXPECT_EQ(WindowText(window), "TARVIK Addrix");
    // The serial field opens with six characters, and that text alone is refused.
    EXPECT_EQ(Text(ControlIds::kSerialNumber), "02C0A7");
    DWORD address = 0;
    // IPM_GETADDRESS returns how many fields are filled, 4 here.
    EXPECT_EQ(::SendDlgItemMessageA(window, ControlIds::kAddress, IPM_GETADDRESS, 0,
                                    reinterpret_cast<LPARAM>(&address)),
              4);
    EXPECT_EQ(address, static_cast<DWORD>(MAKEIPADDRESS(192, 168, 5, 0)));
    EXPECT_EQ(DefaultButton(), ControlIds::kExitButton);
    EXPECT_EQ(Text(ControlIds::kExitButton), "E&xit");
    EXPECT_FALSE(::IsWindowVisible(Item(ControlIds::kHint)));
    EXPECT_EQ(FocusedId(), ControlIds::kSerialNumber);
    EXPECT_NE(::SendMessageA(window, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(::SendMessageA(window, WM_GETICON, ICON_SMALL, 0), 0);
    char item[64] = {};
    ::GetMenuStringA(::GetSystemMenu(window, FALSE), kAboutCommand, item, sizeof item, MF_BYCOMMAND);
    EXPECT_STREQ(item, "&About TARVIK Addrix...");
    // The serial-number field is an upper-case edit of 12 characters.
    EXPECT_TRUE(::GetWindowLongA(Item(ControlIds::kSerialNumber), GWL_STYLE) & ES_UPPERCASE);
    EXPECT_EQ(::SendDlgItemMessageA(window, ControlIds::kSerialNumber, EM_GETLIMITTEXT, 0, 0), 12);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(Win32DialogTest, SetIPMakesItBusy) {
    StartAssignment();
    EXPECT_FALSE(Enabled(ControlIds::kSerialNumber));
    EXPECT_FALSE(Enabled(ControlIds::kAddress));
    EXPECT_FALSE(Enabled(ControlIds::kSetIPButton));
    EXPECT_FALSE(Enabled(ControlIds::kHomePageButton));
    EXPECT_TRUE(Enabled(ControlIds::kExitButton));
    EXPECT_EQ(Text(ControlIds::kExitButton), "&Cancel");
    EXPECT_EQ(DefaultButton(), ControlIds::kExitButton);
    EXPECT_EQ(FocusedId(), ControlIds::kExitButton);
    EXPECT_TRUE(::IsWindowVisible(Item(ControlIds::kHint)));
    // PBM_GETRANGE with FALSE returns the high limit.
    EXPECT_EQ(::SendDlgItemMessageA(window, ControlIds::kProgressBar, PBM_GETRANGE, FALSE, 0), 1200000);
    // The bar's step timer moves it with the clock.
    platform->tickCount += 42000;
    // Advancing the fake tick count by 42000 must move the bar to 42000, so the bar's position
    // follows the fake clock from the start.
    EXPECT_TRUE(PumpUntil(
        [&] { return ::SendDlgItemMessageA(window, ControlIds::kProgressBar, PBM_GETPOS, 0, 0) == 42000; }));
}

TEST_F(Win32DialogTest, TheJobsSuccessArrivesByItsPostedMessage) {
    StartAssignment();
    // Set after the job started; the result comes as a message posted to the window and is seen
    // only by pumping.
    deviceAnswers = true;
    ASSERT_TRUE(PumpUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_THAT(boxes.shown[0].text, HasSubstr("The IP address 192.168.5.77 was successfully assigned"));
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(boxes.shown[0].caption, "Addrix");
    // After success, the home-page button is both the default and focused.
    ExpectIdle(ControlIds::kHomePageButton, ControlIds::kHomePageButton);
}

TEST_F(Win32DialogTest, AnAddressInUseReturnsToTheLastField) {
    addressInUse = true;
    StartAssignment();
    // addressInUse was set before the start, so the job reports the conflict.
    ASSERT_TRUE(PumpUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_THAT(boxes.shown[0].text, HasSubstr("is already in use"));
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Exclamation);
    // Focus returns to the address control, to its last field exactly.
    ExpectIdle(ControlIds::kSetIPButton, ControlIds::kAddress);
    EXPECT_EQ(::GetFocus(), AddressField(3));
}

TEST_F(Win32DialogTest, CancelReturnsToIdleWithoutAWord) {
    StartAssignment();
    // Exit acts as Cancel while busy: no box, back to idle, and the dialog still shown.
    Click(ControlIds::kExitButton);
    EXPECT_TRUE(boxes.shown.empty());
    ExpectIdle(ControlIds::kSetIPButton, ControlIds::kAddress);
    EXPECT_TRUE(::IsWindowVisible(window));
}

TEST_F(Win32DialogTest, ARefusedSerialNumberIsSelectedInItsField) {
    Enter("02C0A7", MAKEIPADDRESS(192, 168, 5, 77));
    Click(ControlIds::kSetIPButton);
    // Refused at once inside Click: one box and no job.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Invalid serial number!");
    EXPECT_EQ(FocusedId(), ControlIds::kSerialNumber);
    // Start 1 and end 0, so that values left unchanged cannot pass.
    DWORD start = 1, end = 0;
    ::SendDlgItemMessageA(window, ControlIds::kSerialNumber, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                          reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    // All six characters entered are selected, ready to be typed over.
    EXPECT_EQ(end, 6u);
    EXPECT_FALSE(dialog.Behaviour().IsBusy());
}

TEST_F(Win32DialogTest, TheLastFieldIsNeverBroughtIntoItsRange) {
    Enter(kSerial, MAKEIPADDRESS(192, 168, 5, 255));
    Click(ControlIds::kSetIPButton);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The 255 in the last field is refused with a box rather than changed, and no job starts.
    EXPECT_EQ(boxes.shown[0].text, "The selected IP Address 192.168.5.255 is not valid.");
    EXPECT_FALSE(dialog.Behaviour().IsBusy());
}

TEST_F(Win32DialogTest, ExitWhenIdleAndEscEndTheDialog) {
    // IDCANCEL is also what Esc sends through IsDialogMessageA, so this covers both.
    Click(IDCANCEL);
    EXPECT_FALSE(::IsWindowVisible(window));
}

TEST(Win32AboutBox, ShowsTheApplicationNameAndVersion) {
    ScopedFakePlatform platform;
    HWND about = CreateAboutBox(nullptr, *platform);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(WindowText(about), "About TARVIK Addrix");
    std::vector<std::string> texts;
    for (HWND child = ::GetWindow(about, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        texts.push_back(WindowText(child));
    // The name and version string must match one child's text exactly.
    EXPECT_THAT(texts, ::testing::Contains("TARVIK Addrix 1.00.005.000"));
    EXPECT_THAT(texts, ::testing::Contains("OK"));
    ::DestroyWindow(about);
}

}  // namespace
