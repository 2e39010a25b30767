#include "keep/description_edit.h"

#include <algorithm>
#include <cstdio>

#include "platform/codepage/codepage.h"
#include "text/local.h"
#include "text/stored_translation.h"

namespace cb {
namespace {

constexpr std::string_view kSeparator = "#FUGE#";

Text Reason(std::string_view utf8) { return LocalText(utf8); }

// True when "#FUGE#" starts at a character boundary of the 936 text, where
// the card panel's split would find it.
bool HoldsSeparator(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, kSeparator.size()) == kSeparator) return true;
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
  return bytes.find('\0') == std::string::npos && platform::Decode936(bytes) == units;
}

}  // namespace

Text DescriptionSource(const Bytes& file) {
  const Text text(file.view());
  if (const auto pieces = StoredTranslationViewOf(text.view())) return Text(pieces->source);
  return text;
}

Text StoredTranslationIn(const Bytes& file) {
  const Text text(file.view());
  if (const auto pieces = StoredTranslationViewOf(text.view())) return Text(pieces->translation);
  return {};
}

ComposedDescription ComposeDescription(const Bytes& file, const Text& translation) {
  if (file.view().find('\0') != std::string_view::npos)
    return {std::nullopt, Reason("描述文件含有零字节，不是文本")};
  if (file.empty()) return {std::nullopt, Reason("描述文件是空的，没有原文")};
  if (translation.empty()) return {std::nullopt, Reason("译文是空的")};
  if (HoldsSeparator(translation.view()))
    return {std::nullopt, Reason("译文里含有分隔符 #FUGE#")};
  std::string_view source = file.view();
  if (const auto pieces = StoredTranslationViewOf(source)) {
    source = pieces->source;
  } else if (HoldsSeparator(source)) {
    return {std::nullopt, Reason("描述文件被 #FUGE# 分成了三段或更多段（或原文里含有 #FUGE#）")};
  }
  std::string composed;
  composed.reserve(source.size() + kSeparator.size() + translation.size());
  composed.append(source).append(kSeparator).append(translation.view());
  const auto check = StoredTranslationViewOf(composed);
  if (!check || check->source != source || check->translation != translation.view())
    return {std::nullopt, Reason("原文末尾是半个汉字，写入后读不回原样")};
  return {Bytes(std::move(composed)), {}};
}

Translation936 TranslationFromUtf16(std::u16string_view units) {
  Translation936 result;
  if (Holds(units)) {
    result.text = Text(platform::Encode936(units));
    return result;
  }
  for (const char32_t point : CodePoints(units)) {
    if (Holds(UnitsOf(point))) continue;
    if (std::find(result.unrepresentable.begin(), result.unrepresentable.end(), point) ==
        result.unrepresentable.end())
      result.unrepresentable.push_back(point);
  }
  std::string named = "译文里有 GBK（代码页 936）无法保存的字符：";
  for (std::size_t i = 0; i < result.unrepresentable.size(); ++i) {
    char code[16];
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
    result.unrepresentable.push_back(0xFFFD);
    result.reason = Reason("译文不是有效的 UTF-8 文本");
    return result;
  }
  return TranslationFromUtf16(platform::DecodeUtf8(utf8));
}

}  // namespace cb
