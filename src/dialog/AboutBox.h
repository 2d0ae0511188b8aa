// The About box's texts: the application name and the program's file version.
#pragma once

#include "platform/Programs.h"

class MacroWindow;

// Fills the caption and texts of the About box: the application macros,
// then VERSION as the file version text of `programs`' program.
void InitAboutBox(MacroWindow& window, Programs& programs);
