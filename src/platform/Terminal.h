// Whether standard output is a terminal that can redraw lines in place (the
// cursor movements and erasures of ANSI/VT100 escape sequences).
#pragma once

// On Windows this also turns on the console's handling of those sequences;
// false when standard output is redirected or the console lacks them.
bool StandardOutputIsTerminal();

// How many characters a line of the terminal on standard output holds; 0 when
// that is not known (no terminal). A longer line wraps, which a redraw in
// place must avoid.
unsigned StandardOutputColumns();
