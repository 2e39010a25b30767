/*
 * Gives Text, Bytes and TextList a printable form for test failures, all through one shared
 * escaper; Bytes output is prefixed with its type name, and a list prints its items in brackets,
 * separated by commas.
 */
#include "base/types.h"

namespace cb {
namespace {

void PrintEscaped(std::ostream& out, std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  out << '"';
  for (unsigned char c : bytes) {
    // Backslash and quote are escaped too, so the quoted form is unambiguous: a quote prints as
    // \x22, byte 0xBF as \xBF.
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      out << static_cast<char>(c);
    } else {
      out << "\\x" << kHex[c >> 4] << kHex[c & 15];
    }
  }
  out << '"';
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Text& text) {
  PrintEscaped(out, text.view());
  return out;
}

std::ostream& operator<<(std::ostream& out, const Bytes& bytes) {
  out << "Bytes";
  PrintEscaped(out, bytes.view());
  return out;
}

std::ostream& operator<<(std::ostream& out, const TextList& list) {
  out << '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out << ", ";
    out << list.items()[i];
  }
  return out << ']';
}

}  // namespace cb
