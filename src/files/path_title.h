// The display title of a path.
#pragma once

#include "base/types.h"

namespace cb {

// The last component of the path (after its last "/"); empty when the path
// is empty, ends in "/", or the title does not fit 255 bytes.
Text PathTitle(const Text& path);

}  // namespace cb
