/*
 * Subclasses each edit field inside an address control. When the focus arrives from another field
 * of the same control, the field's whole text is selected after the control's own focus handling.
 */
#include "win32/AddressFieldSelection.h"

namespace {

constexpr UINT_PTR kSubclassId = 1;

LRESULT CALLBACK FieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    // The subclass is removed as the field is destroyed, as comctl32 subclassing requires.
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(field, FieldProc, kSubclassId);
    // Default handling runs first, so this selection comes after it.
    const LRESULT result = ::DefSubclassProc(field, message, wParam, lParam);
    if (message == WM_SETFOCUS) {
        HWND previous = reinterpret_cast<HWND>(wParam);
        if (previous && previous != field && ::GetParent(previous) == ::GetParent(field))
            ::SendMessageA(field, EM_SETSEL, 0, -1);
    }
    return result;
}

}  // namespace

void SelectFieldsEnteredFromANeighbour(HWND addressControl) {
    for (HWND field = ::GetWindow(addressControl, GW_CHILD); field; field = ::GetWindow(field, GW_HWNDNEXT))
        ::SetWindowSubclass(field, FieldProc, kSubclassId, 0);
}
