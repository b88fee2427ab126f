// Identifiers of the framework's own commands, help contexts and strings.
//
// Plain definitions only, so that the resource compiler can read this file
// too: the program's resource script includes it for the framework's strings.
#pragma once

// The Help command and the base of dialog help contexts
// (context = HID_BASE_RESOURCE + the dialog's template id).
#define ID_HELP 0xE146
#define HID_BASE_RESOURCE 0x20000

// The framework's messages; their texts stand in the program's string table.
#define AFX_IDP_FAILED_TO_LAUNCH_HELP 61703  // "Failed to launch help."
#define AFX_IDP_PARSE_STRING_SIZE 61716      // "Please enter no more than %1 characters."
