// Resource and control identifiers of Vectrim.
#pragma once

// Holds only preprocessor constants, with dialog, string and frame numbers kept apart from the
// IDC_ values, which run from 1000 to 1011 and skip 1007.
#define IDM_ABOUTBOX        0x0010
#define IDD_ABOUTBOX        100
#define IDS_ABOUTBOX        101
#define IDD_VECTRIM_DIALOG  102
#define IDR_MAINFRAME       128

#define IDC_FROM_X          1000
#define IDC_FROM_Y          1001
#define IDC_TO_X            1002
#define IDC_TO_Y            1003
#define IDC_COMPONENTS      1004
#define IDC_LINES_WIRES     1005
#define IDC_VIAS            1006
#define IDC_ALL_ITEMS       1008
#define IDC_MOVE            1009
#define IDC_MILS            1010
#define IDC_MM              1011

