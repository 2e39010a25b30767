/*
 * Defines the two globals shared on the window's thread, and their exit routine.
 */
#include "app/browser_state.h"

namespace cb {

Text CurrentRole;
platform::TemplateHandle CardTemplate = nullptr;

void ReleaseAtExit() { CurrentRole = Text(); }

}  // namespace cb
