// The program's entry point: initialises the framework and hands over to the
// application object. The program's whole run happens inside InitInstance
// (its modal main dialog); the framework runs no message loop of its own.
#include <windows.h>

#include "WinApp.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr || !AfxWinInit(hInstance)) return -1;
    app->InitInstance();
    return app->ExitInstance();
}
