// The full path of a module loaded in this process, however long it is.
#pragma once

#include <string>

// module: an HMODULE, or nullptr for the program's own file. Empty when the
// system cannot tell.
std::string ModuleFileName(void* module);

// The same in the system's own characters (UTF-16), which name a folder of
// any language as it is named, where the ANSI code page lacks its letters.
std::wstring WideModuleFileName(void* module);
