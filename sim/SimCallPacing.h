// How long the simulated host's calls take, and what the host does meanwhile:
// a slow editor, and one that waits for its editor through window messages
// (as bridges built on DDE do) and so dispatches the calling thread's
// messages inside its calls. Windows only: the DLL applies it to each export.
#pragma once

#include <cstdint>

#include "SimHost.h"

namespace vsim {

struct CallPacing {
    uint32_t delayMs = 0;     // every call first sleeps this long
    uint32_t dispatchMs = 0;  // every move call first dispatches messages this long
};

// Reads a setting of milliseconds: a decimal number without sign; anything
// else, and an empty text, gives 0.
uint32_t ParseMilliseconds(const char* text);

// Spends the time pacing asks for at the start of the call op. A move call
// that dispatches writes one journal line about it:
//   dispatch OP ms=N messages=K mouse=M cursor=wait|arrow|ibeam|none|other
// K counts the messages dispatched, M the mouse messages among them, and the
// cursor is the calling thread's cursor when the dispatching ends.
void PaceCall(SimHost& host, const char* op, bool moveCall, const CallPacing& pacing);

}  // namespace vsim
