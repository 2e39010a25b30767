// The card browser's shared state.
//
// CurrentRole and CardTemplate are touched only on the window's thread.
// Worker threads never read CurrentRole: each run of the card panel (the
// start-up's translations, every reload) gets its own copy of the role name
// when it starts, together with a generation number; a newer selection
// supersedes every older run, whose hand-overs to the window's thread are
// then refused there and which sends no further request (see card_panel.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "base/types.h"
#include "platform/ui/element_template.h"

namespace cb {

// Title of the role whose cards are shown; empty until the window is created.
extern Text CurrentRole;

// The element template bound to CardList, set once by SetUpCardTemplate.
extern platform::TemplateHandle CardTemplate;

// Generation of the newest run; older runs are superseded.
extern std::atomic<std::uint64_t> LatestReload;

// Background threads still running: card panel runs and the hand-over of
// later role pictures (the program's end does not wait for them, even when
// one is blocked in a request).
extern std::atomic<int> RunningReloads;

// The exit routine: releases CurrentRole. Safe to run more than once.
void ReleaseAtExit();

}  // namespace cb
