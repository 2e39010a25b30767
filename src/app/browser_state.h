// The card browser's two globals, touched only on the window's thread.
// Background work never reads CurrentRole: each run of the card panel gets
// its own copy of the role name when it starts (see card_panel.h).
#pragma once

#include "base/types.h"
#include "platform/ui/element_template.h"

namespace cb {

// Title of the role whose cards are shown; empty until the window is created.
extern Text CurrentRole;

// The element template bound to CardList, set once by SetUpCardTemplate.
extern platform::TemplateHandle CardTemplate;

// The exit routine: releases CurrentRole. Safe to run more than once.
void ReleaseAtExit();

}  // namespace cb
