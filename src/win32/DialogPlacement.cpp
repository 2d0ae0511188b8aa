/*
 * Centres a dialog on its visible, unminimised owner, or else on its monitor's work area, keeping
 * its size, z-order and activation.
 */
#include "win32/DialogPlacement.h"

void CentreDialog(HWND dialog) {
    RECT area{};
    HWND owner = ::GetWindow(dialog, GW_OWNER);
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &area);
    } else {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoA(::MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
        area = monitor.rcWork;
    }
    RECT rect{};
    ::GetWindowRect(dialog, &rect);
    // A 400-pixel-wide dialog on an area from 0 to 1920 gets its left edge at 760; a dialog wider
    // than the area starts before the area's left edge.
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    ::SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
