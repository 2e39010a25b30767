// Where a redirect leads: the Location of a reply and its resolution against
// the URL that was asked for.
#pragma once

#include "base/types.h"

namespace cb {

// The trimmed value of the first "Location" line (name in any letter case) of
// a header block; empty when there is none.
Text RedirectLocation(const Text& replyHeaders);

// `location` resolved against `base` as a browser does (absolute, "//host",
// "/path", "?query" or relative with "." and ".." segments), without any
// fragment. A base without "scheme://" is read as "http://". Empty when
// `location` is empty.
Text ResolveLocation(const Text& base, const Text& location);

}  // namespace cb
