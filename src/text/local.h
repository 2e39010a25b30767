// Texts written in the UTF-8 source files, turned into the program's
// code-page-936 bytes at run time.
#pragma once

#include <string_view>

#include "base/types.h"

namespace cb {

// The 936 form of a UTF-8 text; characters 936 cannot hold become "?".
Text LocalText(std::string_view utf8);

}  // namespace cb
