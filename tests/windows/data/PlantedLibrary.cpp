// A library of a name the system does not know, put beside the test program:
// an elevated program that loaded it by name would run whatever it holds.
extern "C" __declspec(dllexport) int AddrixPlanted() { return 1; }
