/*
 * Folds code-page-936 bytes for case- and width-insensitive search. Each function steps through
 * the text the same way: one byte below 0x80, otherwise a lead and trail pair, with a final lone
 * lead byte taken alone. Because of this, sizes, offsets and the folded text agree.
 */
#include "search/fold.h"

namespace cb::search {
namespace {

inline unsigned char Byte(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// The ASCII byte a two-byte character folds to, or 0 when it stays as it is.
inline char FoldedPair(unsigned char lead, unsigned char trail) {
  // 0 means unchanged and is never a folded result. For example 0xA3 0xC1 gives 'a' and 0xA3 0xB5
  // gives '5'.
  if (lead == 0xA1 && trail == 0xA1) return ' ';
  if (lead != 0xA3) return 0;
  if (trail >= 0xC1 && trail <= 0xDA) return static_cast<char>('a' + (trail - 0xC1));
  if (trail >= 0xE1 && trail <= 0xFA) return static_cast<char>('a' + (trail - 0xE1));
  if (trail >= 0xB0 && trail <= 0xB9) return static_cast<char>('0' + (trail - 0xB0));
  return 0;
}

}  // namespace

void AppendFoldedForSearch(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = Byte(text, i);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      ++i;
    } else if (i + 1 == text.size()) {
      out += static_cast<char>(c);
      ++i;
    } else {
      if (const char folded = FoldedPair(c, Byte(text, i + 1))) {
        out += folded;
      } else {
        out += static_cast<char>(c);
        // The trail byte is copied raw, even when it is an ASCII capital.
        out += text[i + 1];
      }
      i += 2;
    }
  }
}

std::size_t FoldedSize(std::string_view text) {
  std::size_t size = text.size();
  for (std::size_t i = 0; i < text.size();) {
    if (Byte(text, i) < 0x80 || i + 1 == text.size()) {
      ++i;
    } else {
      // Each folded pair turns two bytes into one.
      if (FoldedPair(Byte(text, i), Byte(text, i + 1))) --size;
      i += 2;
    }
  }
  return size;
}

std::string FoldForSearch(std::string_view text) {
  std::string out;
  // Folding never lengthens the text.
  out.reserve(text.size());
  AppendFoldedForSearch(out, text);
  return out;
}

bool FoldsToItself(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = Byte(text, i);
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') return false;
      ++i;
    } else {
      if (i + 1 < text.size() && FoldedPair(c, Byte(text, i + 1))) return false;
      i += 2;
    }
  }
  return true;
}

std::size_t UnfoldedOffset(std::string_view text, std::size_t foldedOffset) {
  std::size_t i = 0;
  // `folded` counts output bytes. For "ab", full-width A, then a Chinese pair, folded offset 3
  // reaches i 4, and offset 5 reaches i 6.
  for (std::size_t folded = 0; folded < foldedOffset && i < text.size(); ++folded) {
    if (Byte(text, i) < 0x80 || i + 1 == text.size()) {
      ++i;
    } else {
      // A two-byte character that stays two bytes covers two folded bytes.
      if (!FoldedPair(Byte(text, i), Byte(text, i + 1))) ++folded;
      i += 2;
    }
  }
  // An offset past the folded end, such as 99, yields the text's size.
  return i < text.size() ? i : text.size();
}

}  // namespace cb::search
