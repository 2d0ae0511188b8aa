/*
 * The Win32 side of start-up: message boxes with no owner, the main dialog run modally until it
 * ends, and the executable's path.
 */
#include "win32/Win32ApplicationView.h"

#include "win32/Win32MainDialog.h"
#include "win32/Win32MessageBoxes.h"

void Win32ApplicationView::ShowMessage(const std::string& text, MessageIcon icon, const std::string& caption) {
    Win32MessageBoxes::Current().Show(nullptr, text, icon, caption);
}

void Win32ApplicationView::RunMainDialog(const DialogServices& services) {
    Win32MainDialog dialog(services);
    dialog.RunModal();
}

std::string Win32ApplicationView::ProgramPath() {
    char path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A failure (length 0) and a path that fills the whole buffer, which may be cut off, both give
    // empty text.
    return std::string(path, length < MAX_PATH ? length : 0);
}
