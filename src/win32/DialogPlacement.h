// Where a dialog opens: centred on its owner, or on the screen's work area
// when it has none, as the dialog framework of the original placed it.
#pragma once

#include "win32/Win32Api.h"

void CentreDialog(HWND dialog);
