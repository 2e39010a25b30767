// The three value types every part of the program passes around.
//
//   Text      code-page-936 bytes without a zero byte; empty and absent are one value.
//   Bytes     a counted run of arbitrary bytes (file contents, bodies, replies).
//   TextList  an ordered list of Text addressed from 1 (see list.h).
//
// They are distinct types so that a reply body cannot be passed where a
// text is expected without an explicit conversion (TextToBytes/BytesToText).
#pragma once

#include <cassert>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cb {

class Text {
 public:
  Text() = default;

  // An ASCII literal converts implicitly; source files are UTF-8, so Chinese
  // texts must go through LocalText() (codepage) or explicit 936 bytes. The
  // check runs in debug builds only: a consteval constructor cannot return an
  // object holding a std::string (its buffer pointer is not a constant).
  template <std::size_t N>
  Text(const char (&literal)[N]) : bytes_(literal, LiteralLength(literal)) {}

  // Raw 936 bytes; cut at the first zero byte, which a Text cannot hold.
  explicit Text(std::string_view bytes) : bytes_(bytes.substr(0, bytes.find('\0'))) {}
  explicit Text(std::string&& bytes) : bytes_(std::move(bytes)) {
    if (auto zero = bytes_.find('\0'); zero != std::string::npos) bytes_.resize(zero);
  }
  explicit Text(const std::string& bytes) : Text(std::string_view(bytes)) {}

  const std::string& bytes() const { return bytes_; }
  std::string_view view() const { return bytes_; }
  const char* c_str() const { return bytes_.c_str(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  // Byte at 0-based index, as an unsigned value.
  unsigned char at(std::size_t i) const { return static_cast<unsigned char>(bytes_[i]); }

  friend bool operator==(const Text&, const Text&) = default;

 private:
  template <std::size_t N>
  static std::size_t LiteralLength(const char (&s)[N]) {
    std::size_t n = 0;
    while (n + 1 < N && s[n] != '\0') {
      assert(static_cast<unsigned char>(s[n]) < 0x80 &&
             "non-ASCII literal: use LocalText() or explicit 936 bytes");
      ++n;
    }
    return n;
  }

  std::string bytes_;
};

class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string_view bytes) : bytes_(bytes) {}
  explicit Bytes(std::string&& bytes) : bytes_(std::move(bytes)) {}
  explicit Bytes(const std::string& bytes) : bytes_(bytes) {}
  Bytes(const void* data, std::size_t count)
      : bytes_(static_cast<const char*>(data), count) {}

  const std::string& bytes() const { return bytes_; }
  std::string_view view() const { return bytes_; }
  const char* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  unsigned char at(std::size_t i) const { return static_cast<unsigned char>(bytes_[i]); }
  // The bytes moved out, leaving this empty: a big body handed on is not copied.
  std::string Take() { return std::exchange(bytes_, std::string()); }

  friend bool operator==(const Bytes&, const Bytes&) = default;

 private:
  std::string bytes_;
};

class TextList {
 public:
  TextList() = default;
  TextList(std::initializer_list<Text> items) : items_(items) {}

  const std::vector<Text>& items() const { return items_; }
  std::vector<Text>& items() { return items_; }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

  friend bool operator==(const TextList&, const TextList&) = default;

 private:
  std::vector<Text> items_;
};

// Printable forms for test failures: printable ASCII as is, other bytes as \xHH.
std::ostream& operator<<(std::ostream& out, const Text& text);
std::ostream& operator<<(std::ostream& out, const Bytes& bytes);
std::ostream& operator<<(std::ostream& out, const TextList& list);

}  // namespace cb
