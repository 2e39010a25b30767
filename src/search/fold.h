// The form texts and query words are compared in.
#pragma once

#include <string>
#include <string_view>

namespace cb::search {

// The text with A-Z and the full-width Latin letters (0xA3 0xC1..0xDA,
// 0xA3 0xE1..0xFA) as a-z, the full-width digits (0xA3 0xB0..0xB9) as 0-9 and
// the full-width space (0xA1 0xA1) as 0x20; every other two-byte character,
// a dangling lead byte included, is copied unchanged.
std::string FoldForSearch(std::string_view text);

// FoldForSearch's bytes appended to `out`, and their number: a caller keeping
// many texts folded in one buffer sizes it once and folds straight into it.
void AppendFoldedForSearch(std::string& out, std::string_view text);
std::size_t FoldedSize(std::string_view text);

// True when FoldForSearch would change nothing (the folded form need not be
// kept beside the text).
bool FoldsToItself(std::string_view text);

// The byte offset in text of the character that FoldForSearch puts at
// foldedOffset (text's size for the folded size). Folding only shortens
// full-width characters, so an unshortened text maps one to one.
std::size_t UnfoldedOffset(std::string_view text, std::size_t foldedOffset);

}  // namespace cb::search
