// The full path of a module loaded in this process, however long it is.
#pragma once

#include <string>

// module: an HMODULE, or nullptr for the program's own file. Empty when the
// system cannot tell.
std::string ModuleFileName(void* module);
