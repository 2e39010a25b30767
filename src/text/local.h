// Texts written in the UTF-8 source files, turned into the program's
// code-page-936 bytes at run time.
#pragma once

#include <string_view>

#include "text/types.h"

namespace cb {

// The 936 form of a UTF-8 text; characters 936 cannot hold become "?".
Text LocalText(std::string_view utf8);

// The UTF-8 form of a 936 text, for the edges that speak UTF-8 (file
// names, the terminal, Qt).
std::string TextToUtf8Edge(const Text& text);

}  // namespace cb
