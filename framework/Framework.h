// The application framework the program is written on: application object,
// windows with message maps, modal dialogs and dialog data exchange.
#pragma once

#include "DataExchange.h"
#include "Dialog.h"
#include "MessageMap.h"
#include "WinApp.h"
#include "Wnd.h"
