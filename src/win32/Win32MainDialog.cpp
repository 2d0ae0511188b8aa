/*
 * Runs the main dialog from a Win32 dialog template and lets its SetIPDlg behaviour drive the
 * controls through the DialogView calls, each reaching a control by its dialog id. DialogProc
 * finds this object through the pointer stored with the window at WM_INITDIALOG and passes
 * messages on to OnMessage. OnMessage turns clicks, Esc, the close box, the About item, timers and
 * posted outcomes into calls on the behaviour. The behaviour exists from OnInitDialog until
 * WM_DESTROY or the destructor, and messages outside that span get default handling. The address
 * control's field notifications are watched so that values typed above 255 outlast the control's
 * clamping.
 */
#include "win32/Win32MainDialog.h"

#include "dialog/AboutBox.h"
#include "win32/AddressFieldSelection.h"
#include "win32/DialogPlacement.h"
#include "win32/Win32MessageBoxes.h"

namespace {

constexpr int kMainDialogTemplate = 905;
constexpr int kAboutBoxTemplate = 100;
constexpr int kAddressFieldCount = 4;

// The handle of the executable, where the templates and icons are looked up.
HINSTANCE Instance() { return ::GetModuleHandleA(nullptr); }

// The four edit windows of an address control, left to right.
std::array<HWND, kAddressFieldCount> AddressFieldWindows(HWND control) {
    std::array<HWND, kAddressFieldCount> fields{};
    // Child windows in the order the system keeps them; a control with fewer than four children
    // leaves the remaining entries null.
    HWND child = ::GetWindow(control, GW_CHILD);
    for (HWND& field : fields) {
        field = child;
        if (child) child = ::GetWindow(child, GW_HWNDNEXT);
    }
    return fields;
}

// Its parameter is the Programs whose version the box shows.
INT_PTR CALLBACK AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        HwndMacroWindow about(window);
        // lParam is the Programs pointer passed to DialogBoxParamA or CreateDialogParamA below, so
        // it must outlive the box.
        InitAboutBox(about, *reinterpret_cast<Programs*>(lParam));
        CentreDialog(window);
        // TRUE lets the system give the focus to the first control that takes it.
        return TRUE;
    }
    case WM_COMMAND:
        // OK and Cancel (or Esc) both end the box with their own id.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            ::EndDialog(window, LOWORD(wParam));
            return TRUE;
        }
        break;
    default:
        break;
    }
    // Everything else gets the dialog manager's default handling.
    return FALSE;
}

}  // namespace

// Blocks until the box ends, running its own message loop.
void RunAboutBox(HWND owner, Programs& programs) {
    ::DialogBoxParamA(Instance(), MAKEINTRESOURCEA(kAboutBoxTemplate), owner, AboutProc,
                      reinterpret_cast<LPARAM>(&programs));
}

// Returns at once with the box's window, or null if it could not be made; the caller pumps its
// messages.
HWND CreateAboutBox(HWND owner, Programs& programs) {
    return ::CreateDialogParamA(Instance(), MAKEINTRESOURCEA(kAboutBoxTemplate), owner, AboutProc,
                                reinterpret_cast<LPARAM>(&programs));
}

Win32MainDialog::~Win32MainDialog() {
    // Only a modeless dialog still has a window here. Destroying it sends WM_DESTROY, which
    // releases the behaviour while the window still exists; the reset after it covers a dialog
    // whose window never reached WM_DESTROY.
    if (window_ && !modal_) ::DestroyWindow(window_);
    behaviour_.reset();
}

void Win32MainDialog::RunModal(HWND owner) {
    // Set before the dialog exists, because EndDialog reads it to choose how to end.
    modal_ = true;
    ::DialogBoxParamA(Instance(), MAKEINTRESOURCEA(kMainDialogTemplate), owner, DialogProc,
                      reinterpret_cast<LPARAM>(this));
}

HWND Win32MainDialog::Create(HWND owner) {
    modal_ = false;
    return ::CreateDialogParamA(Instance(), MAKEINTRESOURCEA(kMainDialogTemplate), owner, DialogProc,
                                reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK Win32MainDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<Win32MainDialog*>(lParam);
        ::SetWindowLongPtrA(window, DWLP_USER, lParam);
        dialog->OnInitDialog(window);
        // The dialog has put the focus where it belongs.
        return FALSE;
    }
    auto* dialog = reinterpret_cast<Win32MainDialog*>(::GetWindowLongPtrA(window, DWLP_USER));
    return dialog ? dialog->OnMessage(message, wParam, lParam) : FALSE;
}

void Win32MainDialog::OnInitDialog(HWND window) {
    // window_ is set first because Item and every view call go through it.
    window_ = window;
    macroWindow_ = HwndMacroWindow(window);
    CentreDialog(window);
    SelectFieldsEnteredFromANeighbour(Item(ControlIds::kAddress));
    behaviour_ = std::make_unique<SetIPDlg>(static_cast<DialogView&>(*this), services_);
    behaviour_->OnInitDialog();
}

INT_PTR Win32MainDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Before OnInitDialog and after WM_DESTROY there is no behaviour, so every message gets
    // default handling.
    if (!behaviour_) return FALSE;
    switch (message) {
    case WM_COMMAND:
        // Esc arrives as IDCANCEL with code 0, the same value as BN_CLICKED, so it passes this
        // test; other notifications are left to default handling.
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        if (LOWORD(wParam) == IDCANCEL)
            behaviour_->OnCancel();
        else
            behaviour_->OnCommand(LOWORD(wParam));
        return TRUE;
    case WM_CLOSE:
        behaviour_->OnClose();
        // Handled here, so the dialog manager does not turn the close box into an IDCANCEL
        // command; OnClose decides instead.
        return TRUE;
    case WM_SYSCOMMAND:
        // The system uses the low four bits itself, so they are masked off before the comparison;
        // other system commands keep their default handling.
        if ((wParam & 0xFFF0) != static_cast<WPARAM>(kAboutCommand)) return FALSE;
        behaviour_->OnSysCommand(static_cast<int>(wParam));
        return TRUE;
    case WM_TIMER:
        // The bar's timer steps the bar; any other timer is handed on with its id as the
        // parameter.
        if (wParam == kBarStepTimerId)
            behaviour_->OnBarStep();
        else
            behaviour_->OnMessage(DialogMessage::Timer, static_cast<uint32_t>(wParam));
        return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == static_cast<UINT_PTR>(ControlIds::kAddress) && header->code == IPN_FIELDCHANGED)
            OnFieldChanged(*reinterpret_cast<const NMIPADDRESS*>(lParam));
        return FALSE;
    }
    // The job's outcomes come back as window messages with these values (see Post), with the
    // parameter in wParam.
    case static_cast<UINT>(DialogMessage::SetIPSuccess):
    case static_cast<UINT>(DialogMessage::SetIPInUse):
    case static_cast<UINT>(DialogMessage::SetIPHeld):
    case static_cast<UINT>(DialogMessage::SetIPFailed):
        behaviour_->OnMessage(static_cast<DialogMessage>(message), static_cast<uint32_t>(wParam));
        return TRUE;
    case WM_DESTROY:
        // A job still running is cancelled while the window still takes its messages.
        behaviour_.reset();
        return FALSE;
    default:
        return FALSE;
    }
}

void Win32MainDialog::OnFieldChanged(const NMIPADDRESS& change) {
    // A field index outside 0 to 3 is ignored.
    if (change.iField < 0 || change.iField >= kAddressFieldCount) return;
    // Leaving a field with 300 records 300; leaving it with 200 clears the record, so only a value
    // that is still out of range is kept.
    typedBeyondRange_[change.iField] =
        change.iValue > 255 ? std::optional<int>(change.iValue) : std::nullopt;
}

std::string Win32MainDialog::GetText(int id) { return WindowText(Item(id)); }

void Win32MainDialog::SetText(int id, const std::string& text) { ::SetDlgItemTextA(window_, id, text.c_str()); }

void Win32MainDialog::Enable(int id, bool enabled) { ::EnableWindow(Item(id), enabled); }

void Win32MainDialog::Show(int id, bool shown) { ::ShowWindow(Item(id), shown ? SW_SHOW : SW_HIDE); }

void Win32MainDialog::Focus(int id) {
    // Through the dialog manager, so that the default button follows the focus.
    ::SendMessageA(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(id)), TRUE);
}

void Win32MainDialog::SelectAll(int id) {
    // When the focus is outside this control, the control itself gets the selection message.
    HWND control = Item(id);
    HWND focused = ::GetFocus();
    // In the address control, the field that has the focus.
    HWND target = focused && ::IsChild(control, focused) ? focused : control;
    ::SendMessageA(target, EM_SETSEL, 0, -1);
}

// The dialog manager moves the default look to this button and off the previous one.
void Win32MainDialog::SetDefaultButton(int id) { ::SendMessageA(window_, DM_SETDEFID, static_cast<WPARAM>(id), 0); }

void Win32MainDialog::LimitText(int id, int count) {
    ::SendDlgItemMessageA(window_, id, EM_LIMITTEXT, static_cast<WPARAM>(count), 0);
}

AddressFields Win32MainDialog::GetAddressFields(int id) {
    AddressFields values;
    const auto fields = AddressFieldWindows(Item(id));
    for (int field = 0; field < kAddressFieldCount; ++field) {
        // A missing field window reads as blank.
        const std::string text = fields[field] ? WindowText(fields[field]) : std::string();
        if (text.empty()) continue;
        // A recorded value wins over the clamped text: a field that shows 255 but was typed as 300
        // gives 300, while the text "12" with no record gives 12.
        values[field] = typedBeyondRange_[field].value_or(std::atoi(text.c_str()));
    }
    return values;
}

void Win32MainDialog::SetAddress(int id, uint32_t address) {
    // Each field of an address set from code fits in a byte, so earlier out-of-range records would
    // no longer match the fields.
    typedBeyondRange_ = {};
    ::SendDlgItemMessageA(window_, id, IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
}

void Win32MainDialog::SetFieldRange(int id, int field, int, int) {
    // The system control would bring a value down to its field's range
    // without a word; it keeps a byte's range, and the dialog refuses what
    // lies outside the field's own when the fields are saved.
    ::SendDlgItemMessageA(window_, id, IPM_SETRANGE, static_cast<WPARAM>(field), MAKEIPRANGE(0, 255));
}

void Win32MainDialog::FocusField(int id, int field) {
    // Goes through Focus first so the dialog manager's state follows, then moves to the field
    // inside the control.
    Focus(id);
    ::SendDlgItemMessageA(window_, id, IPM_SETFOCUS, static_cast<WPARAM>(field), 0);
}

void Win32MainDialog::SetBarRange(int id, uint32_t high) {
    ::SendDlgItemMessageA(window_, id, PBM_SETRANGE32, 0, static_cast<LPARAM>(high));
}

void Win32MainDialog::SetBarPosition(int id, uint32_t position) {
    ::SendDlgItemMessageA(window_, id, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// The id is unused because there is one bar and its timer id is fixed; calling again while the
// timer runs replaces its interval.
void Win32MainDialog::StartBarTimer(int, uint32_t intervalMs) { ::SetTimer(window_, kBarStepTimerId, intervalMs, nullptr); }

void Win32MainDialog::StopBarTimer(int) { ::KillTimer(window_, kBarStepTimerId); }

void Win32MainDialog::ShowMessage(const std::string& text, MessageIcon icon, const std::string& caption) {
    Win32MessageBoxes::Current().Show(window_, text, icon, caption);
}

void Win32MainDialog::BeginWaitCursor() {
    HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));  // IDC_WAIT
    // Only the outermost call saves the cursor to return to; a nested Begin only counts.
    if (waitCursors_++ == 0) cursorBeforeWait_ = previous;
}

void Win32MainDialog::EndWaitCursor() {
    // Begin, Begin, End, End restores the saved cursor on the second End only; each End needs a
    // Begin before it.
    if (--waitCursors_ == 0) ::SetCursor(cursorBeforeWait_);
}

void Win32MainDialog::Post(DialogMessage message, uint32_t parameter) {
    ::PostMessageA(window_, static_cast<UINT>(message), static_cast<WPARAM>(parameter), 0);
}

void Win32MainDialog::SetIcon(int iconId) {
    // Sets the large and the small window icon, each loaded at the size the system uses for it.
    for (const auto& [size, which] : {std::pair{SM_CXICON, ICON_BIG}, std::pair{SM_CXSMICON, ICON_SMALL}}) {
        const int pixels = ::GetSystemMetrics(size);
        // LR_SHARED leaves the icon to the system, so it is not destroyed here.
        HANDLE icon = ::LoadImageA(Instance(), MAKEINTRESOURCEA(iconId), IMAGE_ICON, pixels, pixels, LR_SHARED);
        ::SendMessageA(window_, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
    }
}

void Win32MainDialog::AddSystemMenuItem(int command, const std::string& text) {
    // FALSE gives the menu in use, not a reset copy; a window without a system menu gets no item.
    HMENU menu = ::GetSystemMenu(window_, FALSE);
    if (!menu) return;
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(command), text.c_str());
}

// The :: picks the free function declared beside this class, not this member.
void Win32MainDialog::RunAboutBox() { ::RunAboutBox(window_, services_.programs); }

// A modeless dialog is only hidden here; its window is destroyed by the destructor.
void Win32MainDialog::EndDialog() {
    // Either way the window goes only once the handler that ended it has returned.
    if (modal_)
        ::EndDialog(window_, IDCANCEL);
    else
        ::ShowWindow(window_, SW_HIDE);
}
