// The Win32 dialogs as a person meets them on a desktop: typed into with the
// X keyboard (xdotool, under Wine with a window manager), read back with
// WM_GETTEXT, and measured in the fonts their controls draw with.
#include "platform/fake/FakePlatform.h"
#include "support/FakeDeviceNetwork.h"
#include "win32/HwndMacroWindow.h"
#include "win32/Win32MainDialog.h"
#include "XDesktop.h"

#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Handles the thread's queued messages, as a dialog's loop does.
void PumpMessages(HWND dialog) {
    // Drains the queue without blocking. IsDialogMessageA gives the dialog its keyboard handling
    // (Tab, Enter, Esc), and a null dialog skips that step, as after the window is destroyed.
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (dialog && ::IsDialogMessageA(dialog, &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

std::string ClassName(HWND window) {
    // Zeroed so that a failed call yields an empty name.
    char name[64] = {};
    ::GetClassNameA(window, name, sizeof name);
    return name;
}

RECT ClientRect(HWND window) {
    RECT rect{};
    ::GetClientRect(window, &rect);
    return rect;
}

// The room `text` takes in `window`'s own font, laid out as DrawText lays
// it out within `width` pixels (0: on one line).
SIZE TextExtent(HWND window, const std::string& text, int width, UINT format) {
    HDC dc = ::GetDC(window);
    // WM_GETFONT returns null for a control that draws with the system font, hence the SYSTEM_FONT
    // fallback below.
    auto font = reinterpret_cast<HFONT>(::SendMessageA(window, WM_GETFONT, 0, 0));
    HGDIOBJ previous = ::SelectObject(dc, font ? font : ::GetStockObject(SYSTEM_FONT));
    // DT_CALCRECT only measures: on one line it moves right out to the text's width, and when
    // breaking words it keeps the width and moves bottom down.
    RECT rect{0, 0, width, 0};
    ::DrawTextA(dc, text.c_str(), -1, &rect, format | DT_CALCRECT);
    ::SelectObject(dc, previous);
    ::ReleaseDC(window, dc);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// Statics and buttons of `dialog` whose text does not fit their control.
std::vector<std::string> CutTexts(HWND dialog) {
    std::vector<std::string> cut;
    // Only direct children are walked, in z-order.
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const std::string text = WindowText(child);
        const std::string kind = ClassName(child);
        const LONG style = ::GetWindowLongA(child, GWL_STYLE);
        if (text.empty() || (kind != "Static" && kind != "Button")) continue;
        if (kind == "Static" && (style & SS_TYPEMASK) > SS_RIGHT) continue;  // icons, frames
        RECT room = ClientRect(child);
        if (kind == "Button") {
            // The face inside the button's raised edge and its focus rectangle.
            ::InflateRect(&room, -2 * ::GetSystemMetrics(SM_CXEDGE), -2 * ::GetSystemMetrics(SM_CYEDGE));
        }
        // Statics are measured wrapped at their own width, as they draw; buttons are measured on
        // one line. A button's face is its client area shrunk by twice the edge on each side: a
        // 100x25 button with 2-pixel edges leaves 92x17.
        const SIZE needed = kind == "Static"
                                ? TextExtent(child, text, room.right - room.left, DT_WORDBREAK)
                                : TextExtent(child, text, 0, DT_SINGLELINE);
        // A shortfall in either dimension is reported, such as a text needing 60x13 in a 50x13
        // control.
        if (needed.cx > room.right - room.left || needed.cy > room.bottom - room.top)
            cut.push_back("\"" + text + "\" needs " + std::to_string(needed.cx) + "x" + std::to_string(needed.cy) +
                          ", has " + std::to_string(room.right - room.left) + "x" +
                          std::to_string(room.bottom - room.top));
    }
    return cut;
}

// Whether `window` is centred on `area`, to a pixel.
::testing::AssertionResult CentredOn(HWND window, const RECT& area) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    // This is the difference between the left and right margins. With area 0-1000 and window
    // 300-699, the margins are 300 and 301 and dx is -1, which the one-pixel tolerance accepts for
    // an odd leftover.
    const long dx = (rect.left - area.left) - (area.right - rect.right);
    const long dy = (rect.top - area.top) - (area.bottom - rect.bottom);
    if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "window at " << rect.left << "," << rect.top << "-" << rect.right << ","
                                         << rect.bottom << " in " << area.left << "," << area.top << "-"
                                         << area.right << "," << area.bottom;
}

RECT WorkArea(HWND window) {
    MONITORINFO monitor{};
    // cbSize must be set before GetMonitorInfoA fills the struct; rcWork leaves out the taskbar,
    // and MONITOR_DEFAULTTOPRIMARY falls back to the primary monitor.
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoA(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor.rcWork;
}

class Win32DialogOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        // The IP address and progress controls in the dialog's template need their classes
        // registered first, or Create fails.
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_INTERNET_CLASSES | ICC_PROGRESS_CLASS};
        ASSERT_TRUE(::InitCommonControlsEx(&controls));
        window = dialog.Create();
        ASSERT_NE(window, nullptr) << "no window (is there a display?)";
        ::ShowWindow(window, SW_SHOW);
        // Handles what showing the window posted before a test looks at it.
        PumpMessages(window);
    }

    void TearDown() override {
        if (window) ::DestroyWindow(window);
        // Pumps with no dialog because the window is gone, then joins the fake network's worker
        // threads so that none outlives the fixture.
        PumpMessages(nullptr);
        network.JoinWorkers();
    }

    HWND Item(int id) { return ::GetDlgItem(window, id); }
    HWND AddressField(int field) {
        // The address control's fields are its child edits; the n-th child is taken as field n,
        // and null comes back past the last one.
        HWND child = ::GetWindow(Item(ControlIds::kAddress), GW_CHILD);
        for (int i = 0; i < field && child; ++i) child = ::GetWindow(child, GW_HWNDNEXT);
        return child;
    }
    std::vector<std::string> FieldTexts() {
        std::vector<std::string> texts;
        for (int field = 0; field < 4; ++field) texts.push_back(WindowText(AddressField(field)));
        return texts;
    }
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
        // GetTickCount wraps, but the unsigned subtraction still gives the elapsed time.
        const DWORD start = ::GetTickCount();
        for (;;) {
            PumpMessages(window);
            if (done()) return true;
            if (::GetTickCount() - start > static_cast<DWORD>(timeoutMs)) return false;
            ::Sleep(5);
        }
    }

    // Declared first because network and dialog are built from it, and members are destroyed in
    // reverse order.
    ScopedFakePlatform platform;
    FakeDeviceNetwork network{*platform};
    Win32MainDialog dialog{DialogServices(*platform)};
    HWND window = nullptr;
};

TEST_F(Win32DialogOnDesktop, OpensCentredOnTheScreen) { EXPECT_TRUE(CentredOn(window, WorkArea(window))); }

TEST_F(Win32DialogOnDesktop, NoLabelOrButtonTextIsCut) { EXPECT_THAT(CutTexts(window), ::testing::IsEmpty()); }

TEST_F(Win32DialogOnDesktop, EachAddressFieldShowsThreeDigits) {
    ::SendMessageA(Item(ControlIds::kAddress), IPM_SETADDRESS, 0, MAKEIPADDRESS(188, 188, 188, 188));
    for (int field = 0; field < 4; ++field) {
        HWND edit = AddressField(field);
        RECT format{};
        ::SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        // The text, measured in the field's own font, must fit the field's formatting rectangle
        // from EM_GETRECT, not just its window.
        EXPECT_LE(TextExtent(edit, "888", 0, DT_SINGLELINE).cx, format.right - format.left) << "field " << field;
    }
}

TEST_F(Win32DialogOnDesktop, EachLabelComesJustBeforeTheControlItNames) {
    for (const auto& [label, control] : {std::pair{ControlIds::kSerialNumberLabel, ControlIds::kSerialNumber},
                                         std::pair{ControlIds::kAddressLabel, ControlIds::kAddress}}) {
        // The label must be the previous sibling in z-order, which is how a static's mnemonic in a
        // dialog passes focus to the control after it.
        EXPECT_EQ(::GetWindow(Item(control), GW_HWNDPREV), Item(label)) << control;
        EXPECT_EQ(ClassName(Item(label)), "Static");
    }
}

// Keys typed into the address control over the address it shows, and what
// its fields and the control then read.
struct TypingCase {
    // Set before typing, so the typed keys must replace what is shown.
    uint32_t shown;
    const char* typed;
    const char* reads;
};

std::ostream& operator<<(std::ostream& out, const TypingCase& c) { return out << '"' << c.typed << '"'; }

class Win32AddressTyping : public Win32DialogOnDesktop, public ::testing::WithParamInterface<TypingCase> {
protected:
    void SetUp() override {
        // Skipped rather than failed where XDesktop reports no usable X desktop.
        if (const auto why = XDesktop::Unavailable()) GTEST_SKIP() << *why;
        Win32DialogOnDesktop::SetUp();
        // The base SetUp's ASSERTs only return from the base SetUp, so a fatal failure must end
        // this one too.
        if (HasFatalFailure()) return;
        const auto xWindow = XDesktop::XWindowOf(window);
        ASSERT_TRUE(xWindow) << "Wine shows the dialog in no X window";
        // --sync waits for the activation; pumping then continues until Windows also reports the
        // dialog as foreground.
        ASSERT_TRUE(Xdotool("windowactivate --sync " + *xWindow));
        ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == window; })) << "the dialog is not active";
    }
    bool Xdotool(const std::string& arguments) {
        // The callback pumps this dialog's messages, for XDesktop::Xdotool to call.
        return XDesktop::Xdotool(arguments, [&] { PumpMessages(window); });
    }
};

TEST_P(Win32AddressTyping, ReadsBackWhatWasTyped) {
    ::SendMessageA(Item(ControlIds::kAddress), IPM_SETADDRESS, 0, static_cast<LPARAM>(GetParam().shown));
    // From the serial number, where the dialog opens, on to the address.
    ASSERT_TRUE(Xdotool("key Tab"));
    // Tab moves from the serial number to field 0 of the address, and waiting for the focus keeps
    // keys from arriving too early.
    ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == AddressField(0); }));
    ASSERT_TRUE(Xdotool(std::string("type --delay 40 '") + GetParam().typed + "'"));
    // The result is not asserted here, because the expectation below reports the text actually
    // read.
    PumpUntil([&] { return WindowText(Item(ControlIds::kAddress)) == GetParam().reads; });

    EXPECT_EQ(WindowText(Item(ControlIds::kAddress)), GetParam().reads);
    std::vector<std::string> fields;
    std::string remaining = GetParam().reads;
    for (size_t dot; (dot = remaining.find('.')) != std::string::npos; remaining.erase(0, dot + 1))
        fields.push_back(remaining.substr(0, dot));
    fields.push_back(remaining);
    EXPECT_EQ(FieldTexts(), fields);
    // Every field shows its first digit: none has scrolled a digit out of sight.
    for (int field = 0; field < 4; ++field)
        EXPECT_EQ(LOWORD(::SendMessageA(AddressField(field), EM_POSFROMCHAR, 0, 0)) & 0x8000, 0) << "field " << field;
}

// Each case starts from an address that differs from what is typed, so any leftover digits would
// show in the result.
INSTANTIATE_TEST_SUITE_P(
    DigitByDigit, Win32AddressTyping,
    ::testing::Values(
        // Three digits move on to the next field, whose number is then selected.
        TypingCase{MAKEIPADDRESS(192, 168, 5, 0), "10.111.199.254", "10.111.199.254"},
        TypingCase{MAKEIPADDRESS(10, 111, 199, 254), "192.168.100.200", "192.168.100.200"},
        TypingCase{MAKEIPADDRESS(10, 111, 199, 254), "192168100200", "192.168.100.200"},
        // A dot moves on after fewer digits.
        TypingCase{MAKEIPADDRESS(192, 168, 100, 200), "10.1.2.3", "10.1.2.3"}));

TEST(Win32AboutBoxOnDesktop, OpensCentredOnItsOwnerWithNoTextCut) {
    ScopedFakePlatform platform;
    // The owner sits at 100,80 and is 500 by 400 pixels; the about box must be centred on that
    // window rectangle to within a pixel.
    HWND owner = ::CreateWindowA("STATIC", "owner", WS_POPUP | WS_VISIBLE, 100, 80, 500, 400, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND about = CreateAboutBox(owner, *platform);
    ASSERT_NE(about, nullptr);
    RECT ownerRect{};
    ::GetWindowRect(owner, &ownerRect);
    EXPECT_TRUE(CentredOn(about, ownerRect));
    EXPECT_THAT(CutTexts(about), ::testing::IsEmpty());
    ::DestroyWindow(about);
    ::DestroyWindow(owner);
}

// The icon resources as the resource compiler stored them.
#pragma pack(push, 2)
struct IconGroupEntry {
    // pack(2) gives each entry its stored size of 14 bytes with no trailing padding, so entries[i]
    // lands on each stored entry in turn.
    BYTE width, height, colours, reserved;
    WORD planes, bitsPerPixel;
    DWORD bytes;
    WORD id;
};
struct IconGroup {
    WORD reserved, type, count;
    // Declared with one entry; count says how many entries follow in the resource.
    IconGroupEntry entries[1];
};
#pragma pack(pop)

TEST(Win32Icons, AreTheQtViewsImagesWithTheirAlphaChannel) {
    for (int id : {kMainIconId, kAboutIconId}) {
        // nullptr searches the test's own executable for the icon group.
        HRSRC resource = ::FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
        ASSERT_NE(resource, nullptr) << id;
        const auto* group = static_cast<const IconGroup*>(::LockResource(::LoadResource(nullptr, resource)));
        std::vector<std::pair<int, int>> sizesAndDepths;
        for (int i = 0; i < group->count; ++i)
            sizesAndDepths.emplace_back(group->entries[i].width, group->entries[i].bitsPerPixel);
        // Exactly one 32-pixel and one 16-pixel image, each at 32 bits per pixel, the depth that
        // carries an alpha channel.
        EXPECT_THAT(sizesAndDepths, ::testing::UnorderedElementsAre(std::pair{32, 32}, std::pair{16, 32})) << id;
    }
}

}  // namespace
