// The simulated host's report of the process's error mode at the moment the
// library was loaded, for the tests of the program's binding, which sets a
// mode of its own around the load (no system boxes for a damaged library or
// for a drive without media) and puts the old one back afterwards.
//
// The loader runs the initialiser below while LoadLibrary is loading this
// library (DLL_PROCESS_ATTACH), so it sees the mode in force during the load.
// This export is the one this build has beside the bridge operations; the
// other builds of the library (variants/) leave it out.
#include <windows.h>

namespace {

const UINT g_loadErrorMode = GetErrorMode();

}  // namespace

extern "C" __declspec(dllexport) UINT WINAPI SimLoadErrorMode() { return g_loadErrorMode; }
