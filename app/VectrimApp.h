// The application object: runs the main dialog and lets the process end.
#pragma once

#include "Framework.h"

class CVectrimApp : public CWinApp {
public:
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
