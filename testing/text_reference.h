// Deliberately plain versions of the character-stepping text operations,
// written straight from their rules one character at a time with no speed
// tricks. Tests and the text fuzzer compare the real operations with these;
// nothing in the program itself uses them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "text/find.h"
#include "text/letter_case.h"
#include "text/number_text.h"
#include "text/replace.h"
#include "text/spaces.h"
#include "text/split.h"

namespace cb::text_reference {

// A byte of 0x80 or above starts a two-byte character, and any other byte is a character by
// itself; p must be below Len(s).
inline bool Lead(const std::string& s, long long p) { return static_cast<unsigned char>(s[p]) >= 0x80; }

// A signed length, so that differences such as hi - p can go below zero without wrapping.
inline long long Len(const std::string& s) { return static_cast<long long>(s.size()); }

// Bytes equal, or equal after folding A-Z onto a-z.
inline bool Same(const std::string& s, long long p, const std::string& t, bool ignoreCase) {
  // The caller keeps p + Len(t) within s; only the bytes A-Z are folded, so every other byte,
  // including those of two-byte characters, must match exactly.
  for (long long i = 0; i < Len(t); ++i) {
    char a = s[p + i], b = t[i];
    if (ignoreCase) {
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    }
    if (a != b) return false;
  }
  return true;
}

// Every match position (0-based) in [lo, hi), candidates stepped by character.
inline std::vector<long long> Matches(const std::string& s, long long lo, long long hi,
                                      const std::string& t, bool ignoreCase) {
  std::vector<long long> found;
  // Candidates start only at character starts, because p steps over both bytes of a two-byte
  // character. Example: s = "\xB0\xA1a" and t = "a" give candidates 0 and 2, and found is {2}.
  long long p = lo;
  while (hi - p >= Len(t)) {
    // Reached only when t is at most one byte long; stopping here also keeps a match from being
    // reported on half a character.
    if (p == Len(s) - 1 && Lead(s, p)) break;  // dangling byte
    if (Same(s, p, t, ignoreCase)) found.push_back(p);
    p += Lead(s, p) ? 2 : 1;
  }
  return found;
}

// start is 1-based: a start of 1 or below searches from the beginning, and one past the end leaves
// no room for a match. Example: s = "abcab", t = "ab", start 2 give lo = 1 and matches {3}, so the
// result is 4.
inline int Find(const std::string& s, const std::string& t, std::optional<int> start,
                bool ignoreCase) {
  long long lo = 0;
  if (start) {
    long long b = static_cast<long long>(*start) - 1;
    if (b < 0) b = 0;
    lo = b >= Len(s) ? Len(s) : b;
  }
  const long long hi = Len(s);
  // An empty sought text gives 1, not the start, whenever at least one byte lies at or after lo.
  if (t.empty()) return hi - lo >= 1 ? 1 : -1;
  const auto found = Matches(s, lo, hi, t, ignoreCase);
  return found.empty() ? -1 : static_cast<int>(found.front() + 1);
}

// A match must end before byte start - 1. Example: s = "abcab", t = "ab", start 5 give hi = 4 and
// candidates 0 to 2, so the result is 1; with no start, matches {0, 3} give 4.
inline int FindBackward(const std::string& s, const std::string& t, std::optional<int> start,
                        bool ignoreCase) {
  long long hi = Len(s);
  if (start) {
    long long b = static_cast<long long>(*start) - 1;
    if (b < 0) b = 0;
    hi = b == 0 ? 0 : (b >= Len(s) ? Len(s) : b);
  }
  if (t.empty()) return hi >= 1 ? 1 : -1;
  const auto found = Matches(s, 0, hi, t, ignoreCase);
  return found.empty() ? -1 : static_cast<int>(found.back() + 1);
}

// matchCase is passed to Same inverted as ignoreCase. A count that is absent or negative replaces
// every occurrence, and a count of zero returns s unchanged. Example: "aXbx", pattern "x",
// replacement "-", case ignored gives "a-b-", and with count 1 it gives "a-bx".
inline std::string Replace(const std::string& s, const std::string& pattern,
                           const std::string& replacement, std::optional<int> start,
                           std::optional<int> count, bool matchCase) {
  long long offset = start ? static_cast<long long>(*start) - 1 : 0;
  if (offset < 0) offset = 0;
  long long limit = count ? *count : -1;  // negative: every occurrence
  const long long P = Len(pattern);
  if (s.empty() || P == 0 || offset >= Len(s) || limit == 0) return s;
  // Bytes before the start are copied as they stand, and scanning begins exactly at offset.
  std::string out = s.substr(0, static_cast<std::size_t>(offset));
  long long p = offset, done = 0;
  while (Len(s) - p >= P) {
    if (Same(s, p, pattern, !matchCase)) {
      out += replacement;
      p += P;
      // A negative limit never equals done, which is at least 1 here, so only a positive count
      // stops early.
      if (++done == limit) break;
    } else if (Lead(s, p)) {
      if (p + 1 >= Len(s)) {  // dangling: dropped, and the scan ends
        p = Len(s);
        break;
      }
      out += s.substr(static_cast<std::size_t>(p), 2);
      p += 2;
    } else {
      out += s[static_cast<std::size_t>(p)];
      p += 1;
    }
  }
  // Whatever is too short to hold another match is copied unchanged.
  if (p < Len(s)) out += s.substr(static_cast<std::size_t>(p));
  return out;
}

// A maximum below zero counts as zero and gives no pieces. An empty text gives no pieces, and an
// empty separator gives the whole text as one piece. Separators match case-exactly. Example:
// "a,,b" on "," gives "a", "", "b"; "a,b,c" with maximum 1 gives only "a", and the rest is
// dropped.
inline std::vector<std::string> Split(const std::string& s, const std::string& sep,
                                      std::optional<int> maximum) {
  long long limit = maximum ? (*maximum < 0 ? 0 : *maximum) : -1;  // -1: no maximum
  std::vector<std::string> pieces;
  if (s.empty() || limit == 0) return pieces;
  if (sep.empty()) return {s};
  long long p = 0, pieceStart = 0;
  while (Len(s) - p >= Len(sep)) {
    if (p == Len(s) - 1 && Lead(s, p)) break;  // dangling byte
    if (Same(s, p, sep, false)) {
      pieces.push_back(s.substr(static_cast<std::size_t>(pieceStart),
                                static_cast<std::size_t>(p - pieceStart)));
      p += Len(sep);
      pieceStart = p;
      if (static_cast<long long>(pieces.size()) == limit) return pieces;
      continue;
    }
    p += Lead(s, p) ? 2 : 1;
  }
  // A final piece is added only when bytes follow the last separator and the maximum is not yet
  // reached, so "a,b," gives "a", "b" with no empty piece at the end.
  const bool room = limit < 0 || static_cast<long long>(pieces.size()) < limit;
  if (pieceStart < Len(s) && room) pieces.push_back(s.substr(static_cast<std::size_t>(pieceStart)));
  return pieces;
}

// One character of a text: its bytes, and whether it is a space.
struct Character {
  std::string bytes;
  bool space;
  // Set only for a lead byte that is the last byte of the text and so has no second byte.
  bool dangling;
};

// Cuts the text into characters by the lead-byte rule of Matches, keeping a final lone lead byte
// as its own dangling character.
inline std::vector<Character> Characters(const std::string& s) {
  std::vector<Character> out;
  for (long long p = 0; p < Len(s);) {
    if (!Lead(s, p)) {
      out.push_back({std::string(1, s[p]), s[p] == ' ', false});
      p += 1;
    } else if (p + 1 == Len(s)) {
      out.push_back({std::string(1, s[p]), false, true});
      p += 1;
    } else {
      const std::string two = s.substr(static_cast<std::size_t>(p), 2);
      out.push_back({two, two == "\xA1\xA1", false});
      p += 2;
    }
  }
  return out;
}

// Leading spaces always go. When the text ends in a dangling byte, that byte is dropped and the
// trailing spaces before it stay. Example: "  a  " gives "a", while "  a " followed by a lone 0xB0
// gives "a ".
inline std::string Trim(const std::string& s) {
  const auto chars = Characters(s);
  std::size_t first = 0;
  while (first < chars.size() && chars[first].space) ++first;
  std::string out;
  // When only spaces precede the dangling byte, first stops at it and the loop adds nothing,
  // giving an empty result.
  if (first < chars.size() && chars.back().dangling) {
    for (std::size_t i = first; i + 1 < chars.size(); ++i) out += chars[i].bytes;
    return out;
  }
  std::size_t last = chars.size();
  while (last > first && chars[last - 1].space) --last;
  for (std::size_t i = first; i < last; ++i) out += chars[i].bytes;
  return out;
}

inline std::string RemoveSpaces(const std::string& s) {
  std::string out;
  for (const auto& c : Characters(s)) {
    // Spaces are removed wherever they stand, and the dangling byte is dropped as well.
    if (!c.space && !c.dangling) out += c.bytes;
  }
  return out;
}

inline std::string ChangeCase(const std::string& s, bool upper) {
  std::string out;
  // c is a copy, so its byte can be changed in place. Only single-byte ASCII letters change;
  // two-byte characters and a dangling byte pass through unchanged.
  for (auto c : Characters(s)) {
    if (c.bytes.size() == 1) {
      char& b = c.bytes[0];
      if (upper && b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
      if (!upper && b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    }
    out += c.bytes;
  }
  return out;
}

// Folds two-byte forms to single bytes, then reads like C: whitespace, one sign, digits, wrapping
// modulo 2^32. Example: "4294967297" gives 1, "2147483648" gives -2147483648, and "-1" gives -1.
inline std::int32_t ToInteger(const std::string& s) {
  std::string folded;
  for (const auto& c : Characters(s)) {
    if (c.dangling) continue;
    if (c.bytes.size() == 1) {
      folded += c.bytes;
      continue;
    }
    const auto lead = static_cast<unsigned char>(c.bytes[0]);
    const auto trail = static_cast<unsigned char>(c.bytes[1]);
    // Lead 0xA3 maps a trail byte down by 0x80: A3 B1 becomes 0x31, the digit '1'.
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) folded += static_cast<char>(trail - 0x80);
    else if (lead == 0xA1 && trail == 0xA1) folded += ' ';
    else if (lead == 0xA1 && trail == 0xAB) folded += '~';
    else if (lead == 0xA1 && (trail == 0xEE || trail == 0xEF)) folded += '*';
    else folded += c.bytes;
  }
  std::size_t p = 0;
  while (p < folded.size() && (folded[p] == ' ' || (folded[p] >= 9 && folded[p] <= 13))) ++p;
  bool negative = false;
  if (p < folded.size() && (folded[p] == '+' || folded[p] == '-')) negative = folded[p++] == '-';
  unsigned long long value = 0;
  while (p < folded.size() && folded[p] >= '0' && folded[p] <= '9') {
    value = (value * 10 + static_cast<unsigned long long>(folded[p++] - '0')) % 4294967296ULL;
  }
  // Negation modulo 2^32 keeps "-0" at 0 and turns "-1" into 0xFFFFFFFF.
  if (negative) value = (4294967296ULL - value) % 4294967296ULL;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// One set of arguments for every compared operation.
struct Case {
  std::string text;
  std::string sought;  // also the pattern and the separator
  std::string replacement;
  std::optional<int> start;
  std::optional<int> count;  // also the maximum number of pieces
  bool flag = false;         // ignore case for searches, match case for replace
};

inline std::string Printable(const std::string& s) {
  std::string out = "'";
  for (unsigned char c : s) {
    // Backslash is escaped too, so every \xNN in the output stands for exactly one byte.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "'";
}

inline std::string Describe(const Case& c) {
  // Lists every field of the case on one line for a failure message, writing a missing option as
  // "absent".
  auto opt = [](std::optional<int> v) { return v ? std::to_string(*v) : std::string("absent"); };
  return "text " + Printable(c.text) + ", sought " + Printable(c.sought) + ", replacement " +
         Printable(c.replacement) + ", start " + opt(c.start) + ", count " + opt(c.count) +
         ", flag " + (c.flag ? "true" : "false");
}

// Texts cannot hold a zero byte: cut there, as Text itself does.
inline std::string UpToZero(const std::string& s) { return s.substr(0, s.find('\0')); }

// The name of the first operation whose result differs from the plain
// version, with both results; empty when all agree.
inline std::string Disagreement(Case c) {
  // All three strings are cut at the first zero byte before either version sees them, so both
  // compare the same bytes.
  c.text = UpToZero(c.text);
  c.sought = UpToZero(c.sought);
  c.replacement = UpToZero(c.replacement);
  const Text text(c.text), sought(c.sought), replacement(c.replacement);
  auto differs = [&](const char* name, const std::string& real, const std::string& plain) {
    return name + std::string(": real ") + real + ", plain " + plain + " for " + Describe(c);
  };
  // Checks run in a fixed order and stop at the first disagreement, so a report names only one
  // operation.
  if (int r = TextFind(text, sought, c.start, c.flag), e = Find(c.text, c.sought, c.start, c.flag);
      r != e)
    return differs("TextFind", std::to_string(r), std::to_string(e));
  if (int r = TextFindBackward(text, sought, c.start, c.flag),
      e = FindBackward(c.text, c.sought, c.start, c.flag);
      r != e)
    return differs("TextFindBackward", std::to_string(r), std::to_string(e));
  if (std::string r = TextReplace(text, sought, replacement, c.start, c.count, c.flag).bytes(),
      e = Replace(c.text, c.sought, c.replacement, c.start, c.count, c.flag);
      r != e)
    return differs("TextReplace", Printable(r), Printable(e));
  {
    // An empty separator with the flag set compares the one-argument TextSplit against a comma
    // split with no maximum.
    const TextList real = c.sought.empty() && c.flag ? TextSplit(text)
                                                     : TextSplit(text, sought, c.count);
    const auto plain = c.sought.empty() && c.flag ? Split(c.text, ",", std::nullopt)
                                                  : Split(c.text, c.sought, c.count);
    std::string r, e;
    // Each piece is quoted and followed by a space, so empty pieces and piece boundaries show in
    // the comparison.
    for (const Text& piece : real.items()) r += Printable(piece.bytes()) + " ";
    for (const std::string& piece : plain) e += Printable(piece) + " ";
    if (r != e) return differs("TextSplit", "[" + r + "]", "[" + e + "]");
  }
  if (std::string r = TextTrim(text).bytes(), e = Trim(c.text); r != e)
    return differs("TextTrim", Printable(r), Printable(e));
  if (std::string r = TextRemoveSpaces(text).bytes(), e = RemoveSpaces(c.text); r != e)
    return differs("TextRemoveSpaces", Printable(r), Printable(e));
  if (std::string r = TextUpper(text).bytes(), e = ChangeCase(c.text, true); r != e)
    return differs("TextUpper", Printable(r), Printable(e));
  if (std::string r = TextLower(text).bytes(), e = ChangeCase(c.text, false); r != e)
    return differs("TextLower", Printable(r), Printable(e));
  if (std::int32_t r = TextToInteger(text), e = ToInteger(c.text); r != e)
    return differs("TextToInteger", std::to_string(r), std::to_string(e));
  // An empty string means every operation agreed.
  return {};
}

}  // namespace cb::text_reference
