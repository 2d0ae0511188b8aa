// Libraries of the system folder, loaded at run time for the calls that the
// program does not import: an elevated program imports only the libraries the
// loader always takes from the system folder (the known DLLs), and loads
// every other one by this, never through the search path.
#pragma once

// The library `fileName` from the system folder, and from nowhere else; null
// when it is not there (the last error says why). Released with FreeLibrary,
// or kept for the life of the process.
void* LoadSystemLibrary(const char* fileName);
