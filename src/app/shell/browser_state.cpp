/*
 * Defines the shown role's title and releases it at exit.
 */
#include "app/shell/browser_state.h"

namespace cb {

Text CurrentRole;

void ReleaseAtExit() { CurrentRole = Text(); }

}  // namespace cb
