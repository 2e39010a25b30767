#include "platform/codepage/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace cb::platform {
namespace {

constexpr const char* kConverterName = "windows-936-2000";
constexpr char16_t kReplacement = u'\uFFFD';

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
struct CollatorCloser {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

ConverterPtr OpenConverter() {
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr converter(ucnv_open(kConverterName, &status));
  if (U_FAILURE(status)) converter.reset();
  return converter;
}

// Windows writes one "?" per UTF-16 unit that has no mapping, where ICU's
// default substitution writes one per code point.
void QuestionMarkPerUnit(const void*, UConverterFromUnicodeArgs* args,
                         const UChar*, int32_t length, UChar32,
                         UConverterCallbackReason reason, UErrorCode* status) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
  *status = U_ZERO_ERROR;
  for (int32_t i = 0; i < length && U_SUCCESS(*status); ++i) {
    ucnv_cbFromUWriteBytes(args, "?", 1, 0, status);
  }
}

// The encoder of this thread: ICU converters are not thread-safe, and
// opening one per call costs far more than the conversion.
UConverter* ThreadEncoder() {
  thread_local ConverterPtr encoder = [] {
    ConverterPtr converter = OpenConverter();
    if (converter) {
      ucnv_setFallback(converter.get(), true);
      UErrorCode status = U_ZERO_ERROR;
      ucnv_setFromUCallBack(converter.get(), QuestionMarkPerUnit, nullptr,
                            nullptr, nullptr, &status);
    }
    return converter;
  }();
  return encoder.get();
}

// UTF-16 unit of every double-byte sequence, indexed by
// (lead - 0x80) * 256 + trail; 0 where the pair has no mapping. Built once
// from ICU's table, each pair on its own, so that a pair ICU would split
// (an invalid trail byte) is simply unmapped, as Windows reads it.
using PairTable = std::array<char16_t, 0x80 * 256>;

PairTable BuildPairTable() {
  PairTable table{};
  ConverterPtr converter = OpenConverter();
  if (!converter) return table;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr,
                      nullptr, nullptr, &status);
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 1; trail <= 0xFF; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const char* source = pair;
      UChar out[4];
      UChar* target = out;
      status = U_ZERO_ERROR;
      ucnv_reset(converter.get());
      ucnv_toUnicode(converter.get(), &target, out + 4, &source, pair + 2,
                     nullptr, true, &status);
      if (U_SUCCESS(status) && source == pair + 2 && target == out + 1) {
        table[static_cast<std::size_t>((lead - 0x80) * 256 + trail)] = out[0];
      }
    }
  }
  return table;
}

const PairTable& Pairs() {
  static const PairTable table = BuildPairTable();
  return table;
}

UCollator* ThreadCollator() {
  thread_local CollatorPtr collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    CollatorPtr opened(ucol_open("zh_CN", &status));
    if (U_FAILURE(status)) return CollatorPtr();
    // The zh tailoring puts Han first; no reordering gives digits, then
    // Latin, then Han (still in pinyin order), as the Windows locale does.
    const int32_t codes[] = {UCOL_REORDER_CODE_NONE};
    ucol_setReorderCodes(opened.get(), codes, 1, &status);
    return opened;
  }();
  return collator.get();
}

int32_t ClampLength(std::size_t size) {
  return size > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX
                                                      : static_cast<int32_t>(size);
}

}  // namespace

namespace {

// Decode936's walk over the bytes, each unit handed to `emit`.
template <typename Emit>
void Walk936(std::string_view bytes, Emit&& emit) {
  const PairTable& pairs = Pairs();
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      emit(static_cast<char16_t>(byte));
    } else if (byte == 0x80) {
      emit(u'\u20AC');
    } else if (byte == 0xFF) {
      emit(u'\uF8F5');
    } else if (i + 1 < n && bytes[i + 1] != '\0') {
      const auto trail = static_cast<unsigned char>(bytes[i + 1]);
      const char16_t unit = pairs[static_cast<std::size_t>((byte - 0x80) * 256 + trail)];
      emit(unit != 0 ? unit : u'?');
      ++i;
    } else {
      emit(u'?');  // a lead byte alone: at the end or before a zero
    }
  }
}

}  // namespace

std::u16string Decode936(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  Walk936(bytes, [&out](char16_t unit) { out.push_back(unit); });
  return out;
}

std::size_t Decode936Units(std::string_view bytes) {
  // A unit for every byte below 0x80, 0x80, 0xFF and lone lead byte, one for
  // every pair.
  std::size_t units = 0;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i, ++units) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte > 0x80 && byte < 0xFF && i + 1 < n && bytes[i + 1] != '\0') ++i;
  }
  return units;
}

void Decode936Into(std::string_view bytes, char16_t* out) {
  Walk936(bytes, [&out](char16_t unit) { *out++ = unit; });
}

std::string Encode936(std::u16string_view units) {
  std::string out;
  if (units.empty()) return out;
  std::size_t ascii = 0;
  while (ascii < units.size() && units[ascii] < 0x80) ++ascii;
  if (ascii == units.size()) {
    out.assign(units.begin(), units.end());  // plain ASCII needs no table
    return out;
  }
  UConverter* converter = ThreadEncoder();
  if (converter == nullptr) {
    for (char16_t unit : units) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    return out;
  }
  ucnv_resetFromUnicode(converter);
  out.resize(units.size() * 2 + 16);
  const UChar* source = reinterpret_cast<const UChar*>(units.data());
  const UChar* const source_end = source + units.size();
  char* target = out.data();
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    char* const target_end = out.data() + out.size();
    ucnv_fromUnicode(converter, &target, target_end, &source, source_end, nullptr,
                     true, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      const std::size_t written = static_cast<std::size_t>(target - out.data());
      out.resize(out.size() * 2);
      target = out.data() + written;
      continue;
    }
    break;
  }
  out.resize(static_cast<std::size_t>(target - out.data()));
  return out;
}

std::u16string DecodeUtf8(std::string_view bytes) {
  std::u16string out;
  if (bytes.empty()) return out;
  // A UTF-8 text never has more UTF-16 units than bytes.
  out.resize(bytes.size());
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), ClampLength(out.size()),
                       &length, bytes.data(), ClampLength(bytes.size()), kReplacement,
                       nullptr, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string EncodeUtf8(std::u16string_view units) {
  std::string out;
  if (units.empty()) return out;
  // Measured before it is written: made at the most it could take (three
  // bytes a unit), a megabyte of ASCII would hold and write three.
  const UChar* const source = reinterpret_cast<const UChar*>(units.data());
  const int32_t count = ClampLength(units.size());
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strToUTF8WithSub(nullptr, 0, &length, source, count, kReplacement, nullptr, &status);
  if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) return {};
  out.resize(static_cast<std::size_t>(length));
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), length, &length, source, count, kReplacement, nullptr, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string Utf8To936(std::string_view utf8) { return Encode936(DecodeUtf8(utf8)); }

std::string Cp936ToUtf8(std::string_view cp936) { return EncodeUtf8(Decode936(cp936)); }

bool IsValidUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const int32_t length = ClampLength(bytes.size());
  if (static_cast<std::size_t>(length) != bytes.size()) return false;
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

bool IsValid936(std::string_view bytes) {
  const PairTable& pairs = Pairs();
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x81 || byte == 0xFF) continue;
    if (i + 1 == n || bytes[i + 1] == '\0') return false;
    const auto trail = static_cast<unsigned char>(bytes[++i]);
    if (pairs[static_cast<std::size_t>((byte - 0x80) * 256 + trail)] == 0) return false;
  }
  return true;
}

std::string FileNameTo936(std::string_view name) {
  // ASCII reads the same in both: most names are, and need no tables.
  if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::string(name);
  if (!IsValidUtf8(name) && IsValid936(name)) return std::string(name);
  return Utf8To936(name);
}

std::string FilePathTo936(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    out += FileNameTo936(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return out;
    out += '/';
    start = slash + 1;
  }
}

std::u16string FileNameUnits(std::string_view name) {
  if (!IsValidUtf8(name) && IsValid936(name)) return Decode936(name);
  return DecodeUtf8(name);
}

std::u16string UpcaseUnits(std::u16string_view units) {
  std::u16string out(units);
  for (char16_t& unit : out) {
    if (U16_IS_SURROGATE(unit)) continue;
    const UChar32 upper = u_toupper(unit);
    if (upper <= 0xFFFF) unit = static_cast<char16_t>(upper);
  }
  return out;
}

int CollateZhCn(std::u16string_view a, std::u16string_view b) {
  UCollator* collator = ThreadCollator();
  if (collator == nullptr) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  const UCollationResult result =
      ucol_strcoll(collator, reinterpret_cast<const UChar*>(a.data()), ClampLength(a.size()),
                   reinterpret_cast<const UChar*>(b.data()), ClampLength(b.size()));
  return result == UCOL_LESS ? -1 : (result == UCOL_EQUAL ? 0 : 1);
}

}  // namespace cb::platform
