// One Move command against the host's current selection.
#pragma once

#include "DbxBridge.h"
#include "DbxRecords.h"
#include "MoveMessage.h"
#include "MoveRequest.h"

// Reads the four coordinates of the request, attaches to the design, moves every
// admitted selected item by To minus From, detaches (exactly one TCloseDesign
// on every path that attached) and returns the message to show after that.
// A coordinate or offset outside the DBU range ends the pass with
// OUT_OF_RANGE_TEXT before any bridge call; a failed TOpenDesign ends it with
// CONNECTION_TEXT (caption CONNECTION_CAPTION, style CONNECTION_MESSAGE_STYLE)
// after its TCloseDesign.
MoveMessage RunMovePass(const MoveRequest& request, DbxContext& context, DbxBridge& bridge);
