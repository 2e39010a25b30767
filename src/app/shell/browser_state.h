// The role shown, the browser's one global besides the card template
// (app/cards/card_template.h), touched only on the window's thread.
// Background work never reads CurrentRole: each run of the card panel gets
// its own copy of the role name when it starts (see card_panel.h).
#pragma once

#include "base/types.h"

namespace cb {

// Title of the role whose cards are shown; empty until the window is created.
extern Text CurrentRole;

// The exit routine: releases CurrentRole. Safe to run more than once.
void ReleaseAtExit();

}  // namespace cb
