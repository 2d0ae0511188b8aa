// The address control's fields select their whole text when the caret
// enters them from a neighbouring field by itself (after a third digit or a
// dot), so that typing on replaces the number there, as in the Qt view.
// Where the control puts the caret itself (the arrow keys, backspace), its
// own choice follows and stands.
#pragma once

#include "win32/Win32Api.h"

void SelectFieldsEnteredFromANeighbour(HWND addressControl);
