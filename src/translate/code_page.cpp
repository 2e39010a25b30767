#include "translate/code_page.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/codepage/codepage.h"

namespace cb {
namespace {

// What MultiByteToWideChar reads from the bytes in a code page; nothing for
// a code page not supported here.
std::optional<std::u16string> ReadCodePage(int codePage, std::string_view bytes) {
  switch (codePage) {
    case kCodePageSystem:
    case kCodePage936:
      return platform::Decode936(bytes);
    case kCodePageUtf8:
      return platform::DecodeUtf8(bytes);
    default:
      return std::nullopt;
  }
}

// What WideCharToMultiByte writes for the units in a code page.
std::optional<std::string> WriteCodePage(int codePage, std::u16string_view units) {
  switch (codePage) {
    case kCodePageSystem:
    case kCodePage936:
      return platform::Encode936(units);
    case kCodePageUtf8:
      return platform::EncodeUtf8(units);
    default:
      return std::nullopt;
  }
}

Bytes UnitsToBytes(std::u16string_view units) {
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return Bytes(std::move(bytes));
}

// The UTF-16LE string held in the bytes: up to its zero unit, or to the end
// when it has none (never past it), a lone last byte left out.
std::u16string StringInBytes(const Bytes& utf16) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
    const auto unit = static_cast<char16_t>(utf16.at(i) | (utf16.at(i + 1) << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  return units;
}

}  // namespace

Text TextToUtf8(const Text& text) {
  // What the round trip through CodePageToUtf16 and Utf16ToCodePage gives: a
  // text holds no zero byte, so every unit of its 936 reading reaches the
  // UTF-8 writer. Converted directly, a megabyte text is not also held as
  // two-byte units three times over on the way.
  return Text(platform::Cp936ToUtf8(text.view()));
}

Bytes CodePageToUtf16(const Text& text, int codePage) {
  // The buffer is sized by reading the text in the system code page, the
  // zero unit included, whatever code page the conversion itself uses.
  const std::size_t capacity = platform::Decode936(text.view()).size() + 1;
  std::u16string buffer(capacity, u'\0');
  if (std::optional<std::u16string> units = ReadCodePage(codePage, text.view())) {
    units->push_back(u'\0');
    if (units->size() <= capacity) {
      units->copy(buffer.data(), units->size());
    } else {
      // More units than the buffer sized from the system code page holds:
      // the whole conversion is what the caller asked for, so it grows.
      buffer = std::move(*units);
    }
  }
  return UnitsToBytes(buffer);
}

Text Utf16ToCodePage(const Bytes& utf16, int codePage) {
  // The result is not held to a buffer sized from the system code page (the
  // bytes with the zero byte, twice over): characters that take one byte in
  // 936 but three in UTF-8 (U+20AC from 0x80, U+F8F5 from 0xFF, and those 936
  // writes as "?") would overflow it, and the caller wants the whole text.
  std::optional<std::string> bytes = WriteCodePage(codePage, StringInBytes(utf16));
  if (!bytes) return {};  // an unknown code page converts nothing
  return Text(std::move(*bytes));
}

Bytes LocalTextToUtf16(const Text& text) {
  std::u16string units = platform::Decode936(text.view());
  units.push_back(u'\0');
  return UnitsToBytes(units);
}

Text Utf8BytesToText(const Bytes& utf8) {
  if (utf8.empty()) return {};
  // The zero unit goes through the conversion with the text, so a zero byte
  // inside the input ends the result just as the terminator does.
  std::u16string units = platform::DecodeUtf8(utf8.view());
  units.push_back(u'\0');
  return Text(platform::Encode936(units));
}

}  // namespace cb
