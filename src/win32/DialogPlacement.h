// Where a dialog opens: centred on its owner, or on the work area of its
// screen when it has none (or the owner is hidden or minimised). The
// templates give no position of their own.
#pragma once

#include "win32/Win32Api.h"

void CentreDialog(HWND dialog);
