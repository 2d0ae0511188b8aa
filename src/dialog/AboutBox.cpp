/*
 * Fills the About box's VERSION macro with the program's file version text.
 */
#include "dialog/AboutBox.h"

#include "net/FileVersionText.h"
#include "support/MacroWindow.h"

void InitAboutBox(MacroWindow& window, Programs& programs) {
    const std::string version = GetFileVersionText(programs);
    ApplyFormattedMacrosToWindow(window, "VERSION=%s", version.c_str());
}
