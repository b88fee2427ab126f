// The check tool's work, apart from Windows: looking at the design through
// the bridge without moving anything, and the report it prints.
//
// The tool answers the question a user has when Vectrim says it cannot
// connect: which Dbx32.dll is loaded, does it have all the operations of dbx/DbxOperationList.h and
// under what names, in which calling convention do they run, does a design
// attach, and what would a Move do with the current selection.
//
// Texts are UTF-8 throughout (folder names in any language); the Windows
// shell converts them for the console or a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DbxBridge.h"
#include "DbxOperations.h"
#include "ItemKinds.h"
#include "MoveRequest.h"
#include "ReplayBridge.h"

// What the binding found, as the Windows shell gathers it.
struct LibraryFacts {
    std::string name = "Dbx32.dll";      // the name the library is loaded by
    bool loaded = false;
    std::string path;                    // full path of the loaded library
    uint32_t loadError = 0;              // the system's error when it was not loaded
    std::vector<std::string> searched;   // folders searched, in order, when it was not loaded
    std::string foundAt;                 // when not loaded: the file of that name in the first searched
                                         // folder that holds one (the one Windows tried), else empty
    std::string exportName[DBX_OPERATION_COUNT];      // empty: not found under any form
    DbxConvention convention[DBX_OPERATION_COUNT] = {};

    // Loaded, with every operation of dbx/DbxOperationList.h found.
    bool Bound() const;
};

// The selection by kind: for each row of ITEM_KINDS (in its order) the
// items of that kind and how many of them are fixed (isFixed of the kind's
// part, as the move pass reads it); items of any other kind have no fixed
// flag that the program reads.
struct SelectionCounts {
    struct Kind {
        int items = 0;
        int fixed = 0;
    };
    Kind kinds[ITEM_KIND_COUNT];
    int other = 0;

    // The counts of an item kind code of ITEM_KINDS.
    const Kind& Of(int32_t itemType) const;
    int Total() const;
};

struct DesignFacts {
    int32_t openStatus = -1;      // TOpenDesign's result; 0: attached
    bool anySelected = false;     // TGetFirstSelectedItem returned 0
    std::vector<WalkedItem> walk; // the selection, item by item, as the pass reads it
    SelectionCounts counts;
    int32_t closeStatus = -1;     // the result of the one TCloseDesign

    bool Attached() const { return openStatus == 0; }
};

// Attaches to the design, walks the whole selection and counts it, and
// releases the design with exactly one TCloseDesign, also when TOpenDesign
// failed. It calls no move operation.
DesignFacts InspectDesign(DbxBridge& bridge);

// What a Move of the request would do with the walked selection: the move
// pass itself run over a replay of the walk (ReplayBridge.h), with From and
// To at zero and every move answered as done. How many items would go to a
// move call, and whether the pass would report fixed items passed over.
struct MoveOutlook {
    int moved = 0;
    bool fixedReported = false;
};

MoveOutlook Forecast(const std::vector<WalkedItem>& walk, const MoveRequest& request);

// The widest line of the report's own text. An 80-column console window
// puts an 80th character in its last column and moves on to the next line,
// so that the line end then adds an empty line: lines stop one short. A path
// stands on a line of its own and is never broken.
constexpr std::size_t CHECK_LINE_WIDTH = 79;

// Why the library could not be loaded, as the report tells it.
enum class LoadFailure {
    NotFound,           // no file of that name in the folders searched
    MissingDependency,  // the file is there, a library it needs is not
    NotA32BitLibrary,   // the file is there: empty, damaged, 64-bit, not a library at all
    MissingFunction,    // a library it needs lacks a function it imports
    StartFailed,        // its initialisation reported failure
    CannotRead,         // held by another program, or not readable for this user
    Refused,            // a policy, an antivirus program or a signature check stopped it
    Other,
};

// The system's load errors (LoadLibrary's last error) and what each means.
// A code not listed is LoadFailure::Other.
struct LoadErrorCode {
    uint32_t code;
    const char* name;  // the constant of the Windows headers
    LoadFailure failure;
};
extern const LoadErrorCode LOAD_ERROR_CODES[];
extern const std::size_t LOAD_ERROR_CODE_COUNT;

// The failure of a load that ended with code; fileFound: a file of the
// library's name is in a searched folder (a "not found" then means that a
// library it needs was not found).
LoadFailure ClassifyLoadError(uint32_t code, bool fileFound);

// A folder's name as the system hands it out, for the list: without a
// trailing backslash (or slash), but for a drive's root, which keeps it
// ("C:\").
std::string FolderName(const std::string& folder);

// The path of the file name in folder ("C:\" and "Dbx32.dll" give
// "C:\Dbx32.dll").
std::string PathInFolder(const std::string& folder, const std::string& name);

// The folders the system searches for a DLL loaded by bare name, in order
// (safe DLL search mode, the default): the program's folder, the system
// folder, the 16-bit system folder, the Windows folder, the current folder,
// then every folder of PATH (split at ';', empty entries left out). A folder
// that comes again (the same name but for the case of its ASCII letters, a
// trailing backslash or / for \) is listed once, where it comes first.
std::vector<std::string> DllSearchFolders(const std::string& programFolder, const std::string& systemFolder,
                                          const std::string& system16Folder, const std::string& windowsFolder,
                                          const std::string& currentFolder, const std::string& pathVariable);

// "Dbx32.dll: FULL PATH", or why it could not be loaded (with the file
// Windows found, or the folders where it looked) and what to do. Printed
// before any call into the library.
std::string FormatLibrary(const LibraryFacts& library);

// The operations of dbx/DbxOperationList.h: export name found (or the names tried) and the
// convention seen. For a library that lacks an operation, says that Vectrim
// cannot use it.
std::string FormatOperations(const LibraryFacts& library);

// Whether TOpenDesign attached, the selection's make-up and what a Move would
// do with each choice of kinds.
std::string FormatDesign(const DesignFacts& design);

// Exit codes of the check tool.
constexpr int CHECK_ATTACHED = 0;      // a design attached (also: the usage text was asked for)
constexpr int CHECK_NOT_ATTACHED = 1;  // the library is fine, TOpenDesign failed
constexpr int CHECK_NO_LIBRARY = 2;    // Dbx32.dll was not found or could not be loaded; an unknown argument
constexpr int CHECK_INCOMPLETE = 3;    // Dbx32.dll lacks one of the operations

// The exit codes as the usage text (and README.txt) lists them, in order.
struct CheckExitCodeText {
    int code;
    const char* meaning;
};
extern const CheckExitCodeText CHECK_EXIT_CODES[4];

int CheckExitCode(const LibraryFacts& library, const DesignFacts* design);

// What the command line asks for: the check (no argument), the usage text
// (only "/?", "-?", "-h", "--help" or "/help", in any case), or nothing
// known (any other argument, which gets the usage text on standard error
// and CHECK_NO_LIBRARY).
enum class CheckCommand { Check, Usage, Unknown };
CheckCommand ReadCheckArguments(const std::vector<std::string>& arguments);

// The line that names the first argument not understood; empty when every
// one asks for the usage text.
std::string UnknownArgument(const std::vector<std::string>& arguments);

// The usage text, ending in its exit codes.
std::string CheckUsage();
