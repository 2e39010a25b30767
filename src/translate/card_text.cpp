/*
 * Decides whether a card file's bytes are UTF-8, and converts them to the program's 936 text and
 * back. ReadCardText cuts the bytes at the first zero byte and takes a byte-order mark to mean
 * UTF-8. Without a mark it accepts UTF-8 only when MatchesUtf8Rule holds for kCardTextUtf8Rule;
 * that check walks the bytes with NextCharacter and classes each non-ASCII character as Han,
 * GB2312 Han or Chinese punctuation. The two CardTextFileBytes overloads write a text back in a
 * chosen encoding, the second from the kept UTF-8 so characters 936 lacks survive.
 */
#include "translate/card_text.h"

#include <bitset>
#include <cstdint>
#include <string>

#include "platform/codepage/codepage.h"

namespace cb {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr std::uint32_t kFirstHan = 0x4E00, kLastHan = 0x9FFF;

bool IsHan(std::uint32_t c) { return c >= kFirstHan && c <= kLastHan; }

// The Han characters of GB2312: their 936 form is a pair in rows 0xB0..0xF7.
bool IsGb2312Han(std::uint32_t c) {
  // Built once on first use: every character U+4E00..U+9FFF is encoded to 936. Those kept are the
  // ones that come out as two bytes, with a first byte in 0xB0..0xF7 and a second byte of 0xA1 or
  // more.
  static const auto* table = [] {
    auto* set = new std::bitset<kLastHan - kFirstHan + 1>();  // kept until exit
    for (std::uint32_t u = kFirstHan; u <= kLastHan; ++u) {
      const std::string bytes = platform::Encode936(std::u16string(1, static_cast<char16_t>(u)));
      if (bytes.size() == 2 && static_cast<unsigned char>(bytes[0]) >= 0xB0 &&
          static_cast<unsigned char>(bytes[0]) <= 0xF7 &&
          static_cast<unsigned char>(bytes[1]) >= 0xA1) {
        set->set(u - kFirstHan);
      }
    }
    return set;
  }();
  return IsHan(c) && table->test(c - kFirstHan);
}

bool IsChinesePunctuation(std::uint32_t c) {
  return (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The next character of well-formed UTF-8 at `i` (advanced past it), or
// nothing: a stray or cut sequence, an overlong form, a surrogate, or a
// value past U+10FFFF.
bool NextCharacter(std::string_view bytes, std::size_t& i, std::uint32_t& c) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  std::size_t length = 0;
  std::uint32_t least = 0;
  if (lead < 0x80) {
    c = lead;
    ++i;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, least = 0x80, c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, least = 0x800, c = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, least = 0x10000, c = lead & 0x07u;
  } else {
    return false;
  }
  // A sequence cut off by the end of the bytes is refused here, before any byte past the end is
  // read.
  if (bytes.size() - i < length) return false;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[i + k]);
    if (!IsContinuation(next)) return false;
    c = (c << 6) | (next & 0x3Fu);
  }
  // E0 80 AF decodes to 0x2F, below least 0x800, and is refused as overlong. C0 AF never gets this
  // far, because C0 is refused as a lead byte.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  i += length;
  return true;
}

std::string_view BeforeZero(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace

bool MatchesUtf8Rule(std::string_view bytes, Utf8Rule rule) {
  bool beyondAscii = false;
  bool han = false;
  for (std::size_t i = 0; i < bytes.size();) {
    std::uint32_t c = 0;
    if (!NextCharacter(bytes, i, c)) return false;
    if (c < 0x80) continue;
    beyondAscii = true;
    han = han || IsHan(c);
    if (rule == Utf8Rule::HanOnly && !IsHan(c)) return false;
    if (rule == Utf8Rule::HanAndPunctuation && !IsHan(c) && !IsChinesePunctuation(c)) {
      return false;
    }
    if (rule == Utf8Rule::CommonHanAndPunctuation && !IsGb2312Han(c) &&
        !IsChinesePunctuation(c)) {
      return false;
    }
  }
  // The two punctuation rules need at least one Han character; the others need only something
  // beyond ASCII. Pure ASCII and empty input therefore fail every rule and stay 936.
  return rule == Utf8Rule::HanAndPunctuation || rule == Utf8Rule::CommonHanAndPunctuation
             ? han
             : beyondAscii;
}

DecodedCardText ReadCardText(const Bytes& fileBytes) {
  DecodedCardText decoded;
  std::string_view bytes = BeforeZero(fileBytes.view());
  if (bytes.starts_with(kByteOrderMark)) {
    bytes.remove_prefix(kByteOrderMark.size());
    decoded.encoding = CardTextEncoding::Utf8Bom;
  } else if (MatchesUtf8Rule(bytes, kCardTextUtf8Rule)) {
    decoded.encoding = CardTextEncoding::Utf8;
  } else {
    // Not UTF-8: the bytes are kept as they are, and utf8 stays empty.
    decoded.text = Text(bytes);
    return decoded;
  }
  decoded.utf8 = std::string(bytes);
  decoded.text = Text(platform::Utf8To936(bytes));
  return decoded;
}

Bytes CardTextFileBytes(const Text& text, CardTextEncoding encoding) {
  switch (encoding) {
    case CardTextEncoding::Gbk:
      return Bytes(text.view());
    case CardTextEncoding::Utf8:
      return Bytes(platform::Cp936ToUtf8(text.view()));
    case CardTextEncoding::Utf8Bom:
      return Bytes(std::string(kByteOrderMark) + platform::Cp936ToUtf8(text.view()));
  }
  // Reached only for a value outside the three enumerators; it falls back to the 936 bytes.
  return Bytes(text.view());
}

Bytes CardTextFileBytes(const DecodedCardText& decoded) {
  switch (decoded.encoding) {
    case CardTextEncoding::Gbk:
      return Bytes(decoded.text.view());
    case CardTextEncoding::Utf8:
      return Bytes(decoded.utf8);
    case CardTextEncoding::Utf8Bom:
      return Bytes(std::string(kByteOrderMark) + decoded.utf8);
  }
  return Bytes(decoded.text.view());
}

}  // namespace cb
