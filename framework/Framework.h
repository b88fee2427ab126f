// The application framework the program is written on: application object,
// windows with message maps, modal dialogs, dialog data exchange and the
// wait cursor.
#pragma once

#include "DataExchange.h"
#include "Dialog.h"
#include "MessageMap.h"
#include "WaitCursor.h"
#include "WinApp.h"
#include "Wnd.h"
