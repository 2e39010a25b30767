/*
 * Builds description file bytes that pair an English source with a stored translation behind the
 * #FUGE# separator, and turns incoming translations into code page 936. Each compose path splices
 * source, separator and translation. It then reads the result back through ReadCardText and
 * StoredTranslationViewOf, and refuses it unless the same encoding and pieces come out. A
 * translation from UTF-16 or UTF-8 is accepted only when encoding it to 936 and decoding it again
 * gives the same units back.
 */
#include "keep/description_edit.h"

#include <algorithm>
#include <cstdio>

#include "platform/codepage/codepage.h"
#include "text/local.h"
#include "text/stored_translation.h"
#include "translate/card_text.h"

namespace cb {
namespace {

constexpr std::string_view kSeparator = "#FUGE#";

Text Reason(std::string_view utf8) { return LocalText(utf8); }

// True when "#FUGE#" starts at a character boundary of the 936 text, where
// the card panel's split would find it.
bool HoldsSeparator(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, kSeparator.size()) == kSeparator) return true;
    // A byte of 0x81 or more starts a two-byte 936 character, so its trail byte is skipped and
    // never starts a match: in "\x81#FUGE#" the scan tests index 0, jumps to index 2 and misses
    // the separator.
    if (static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size()) ++i;
  }
  return false;
}

std::u32string CodePoints(std::u16string_view units) {
  std::u32string points;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      // A high surrogate followed by a low one joins into one code point, e.g. D83D DE00 gives
      // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a lone surrogate passes through as its own
      // value.
      points.push_back(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      points.push_back(unit);
    }
  }
  return points;
}

std::u16string UnitsOf(char32_t point) {
  if (point < 0x10000) return std::u16string(1, static_cast<char16_t>(point));
  point -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (point >> 10)), static_cast<char16_t>(0xDC00 + (point & 0x3FF))};
}

bool Holds(std::u16string_view units) {
  const std::string bytes = platform::Encode936(units);
  // A best-fit substitution such as ² to 2 fails the comparison, and a zero byte is refused
  // because ComposeDescription refuses any file holding one.
  return bytes.find('\0') == std::string::npos && platform::Decode936(bytes) == units;
}

}  // namespace

Text DescriptionSource(const Bytes& file) {
  Text text = ReadCardText(file).text;
  if (const auto pieces = StoredTranslationViewOf(text.view())) return Text(pieces->source);
  return text;
}

Text StoredTranslationIn(const Bytes& file) {
  const Text text = ReadCardText(file).text;
  if (const auto pieces = StoredTranslationViewOf(text.view())) return Text(pieces->translation);
  return {};
}

namespace {

ComposedDescription Refused(std::string_view utf8) { return {std::nullopt, Reason(utf8)}; }

constexpr std::string_view kThreePieces = "描述文件被 #FUGE# 分成了三段或更多段（或原文里含有 #FUGE#）";

// A 936 file: the source piece as it is, the translation as it is.
ComposedDescription ComposeIn936(std::string_view file, const Text& translation) {
  std::string_view source = file;
  // A file already split into source and translation keeps its source piece; a file that holds the
  // separator without splitting into exactly two pieces is refused.
  if (const auto pieces = StoredTranslationViewOf(source)) {
    source = pieces->source;
  } else if (HoldsSeparator(source)) {
    return Refused(kThreePieces);
  }
  std::string composed;
  composed.reserve(source.size() + kSeparator.size() + translation.size());
  composed.append(source).append(kSeparator).append(translation.view());
  const auto check = StoredTranslationViewOf(composed);
  // Reading back catches a source ending in a lone lead byte such as 0x81, which takes the
  // separator's '#' as its trail byte so the pieces no longer match.
  if (!check || check->source != source || check->translation != translation.view())
    return Refused("原文末尾是半个汉字，写入后读不回原样");
  Bytes bytes(std::move(composed));
  // Bytes that ReadCardText would take as UTF-8 are refused, since they would then be decoded
  // differently from the 936 that was written.
  if (ReadCardText(bytes).encoding != CardTextEncoding::Gbk)
    return Refused("写入后文件会被当作 UTF-8 读出，读不回原样");
  return {std::move(bytes), {}};
}

// A UTF-8 file stays UTF-8 (behind its mark when it had one): the source
// piece byte for byte, the translation in UTF-8. "#FUGE#" is ASCII, so it is
// found in UTF-8 as in 936.
ComposedDescription ComposeInUtf8(std::string_view file, CardTextEncoding encoding, const Text& translation) {
  // The three-byte mark is set apart and put back in front, so the source slice begins after it.
  const std::string_view mark = encoding == CardTextEncoding::Utf8Bom ? file.substr(0, 3) : std::string_view();
  // The pieces are counted in the text as the card panel reads it; the
  // separators stand at the same places in the UTF-8.
  const Text text = ReadCardText(Bytes(file)).text;
  std::string_view source = file.substr(mark.size());
  if (StoredTranslationViewOf(text.view())) {
    // The first #FUGE# in the raw bytes ends the source, matching the first piece of the decoded
    // text.
    source = source.substr(0, source.find(kSeparator));
  } else if (HoldsSeparator(text.view())) {
    return Refused(kThreePieces);
  }
  // The translation arrives in 936 and is stored in UTF-8 to match the file.
  const std::string translationUtf8 = platform::Cp936ToUtf8(translation.view());
  std::string composed;
  composed.reserve(mark.size() + source.size() + kSeparator.size() + translationUtf8.size());
  composed.append(mark).append(source).append(kSeparator).append(translationUtf8);
  Bytes bytes(std::move(composed));
  const DecodedCardText check = ReadCardText(bytes);
  const auto pieces = StoredTranslationViewOf(check.text.view());
  // Adding the translation can change how ReadCardText judges the encoding (a rare character may
  // make the file read as GBK), so both the encoding and the translation must survive the round
  // trip.
  if (check.encoding != encoding || !pieces || pieces->translation != translation.view())
    return Refused("文件是 UTF-8 的，但写入这段译文后会被当作 GBK 读出（译文里有不常用的字符），未写入");
  return {std::move(bytes), {}};
}

}  // namespace

ComposedDescription ComposeDescription(const Bytes& file, const Text& translation) {
  if (file.view().find('\0') != std::string_view::npos) return Refused("描述文件含有零字节，不是文本");
  if (file.empty()) return Refused("描述文件是空的，没有原文");
  if (translation.empty()) return Refused("译文是空的");
  if (HoldsSeparator(translation.view())) return Refused("译文里含有分隔符 #FUGE#");
  // Encoding is judged only after the simple refusals; a GBK file takes the 936 path and every
  // other encoding the UTF-8 path, which keeps any mark.
  const CardTextEncoding encoding = ReadCardText(file).encoding;
  if (encoding == CardTextEncoding::Gbk) return ComposeIn936(file.view(), translation);
  return ComposeInUtf8(file.view(), encoding, translation);
}

Translation936 TranslationFromUtf16(std::u16string_view units) {
  Translation936 result;
  // When the whole text round-trips, its 936 bytes are the result and unrepresentable stays empty.
  if (Holds(units)) {
    result.text = Text(platform::Encode936(units));
    return result;
  }
  // Otherwise each code point is tested alone so the refusal can name the culprits, each once in
  // first-seen order: "伤害😀한²😀" lists U+1F600, U+D55C, U+00B2.
  for (const char32_t point : CodePoints(units)) {
    if (Holds(UnitsOf(point))) continue;
    if (std::find(result.unrepresentable.begin(), result.unrepresentable.end(), point) ==
        result.unrepresentable.end())
      result.unrepresentable.push_back(point);
  }
  std::string named = "译文里有 GBK（代码页 936）无法保存的字符：";
  for (std::size_t i = 0; i < result.unrepresentable.size(); ++i) {
    char code[16];
    // The separator 、 goes before every name but the first; %04X pads to four digits, so 0xB2
    // prints U+00B2 and 0x1F600 prints U+1F600.
    std::snprintf(code, sizeof code, "%sU+%04X", i == 0 ? "" : "、",
                  static_cast<unsigned>(result.unrepresentable[i]));
    named += code;
  }
  result.reason = Reason(named);
  return result;
}

Translation936 TranslationFromUtf8(std::string_view utf8) {
  if (!platform::IsValidUtf8(utf8)) {
    Translation936 result;
    // Invalid UTF-8 is refused without decoding, with U+FFFD recorded so the list is not empty.
    result.unrepresentable.push_back(0xFFFD);
    result.reason = Reason("译文不是有效的 UTF-8 文本");
    return result;
  }
  return TranslationFromUtf16(platform::DecodeUtf8(utf8));
}

}  // namespace cb
