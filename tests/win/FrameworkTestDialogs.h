// Dialog templates of the framework tests (FrameworkTestDialogs.rc).
#pragma once

// A dialog whose template names a window class of its own, not the system's
// dialog class.
#define IDD_OWN_CLASS_TEST 4712
#define OWN_CLASS_TEST_NAME "VectrimTestOwnDialogClass"
