// Joining texts.
#pragma once

#include <cassert>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/types.h"

namespace cb {

namespace concat_detail {

inline std::string_view PieceOf(const Text& text) { return text.view(); }

// A string literal inside a concatenation is taken as its bytes up to the
// first zero; it must be ASCII like every Text literal (Chinese goes through
// LocalText), which only a debug build can check here.
template <std::size_t N>
std::string_view PieceOf(const char (&literal)[N]) {
  std::string_view piece(literal, N - 1);
  piece = piece.substr(0, piece.find('\0'));
#ifndef NDEBUG
  for (char c : piece) assert(static_cast<unsigned char>(c) < 0x80 && "non-ASCII literal");
#endif
  return piece;
}

template <typename T>
concept ConcatPiece = std::same_as<std::remove_cvref_t<T>, Text> ||
                      (std::is_array_v<std::remove_cvref_t<T>> &&
                       std::same_as<std::remove_extent_t<std::remove_cvref_t<T>>, char>);

}  // namespace concat_detail

// The texts one after the other; empty ones contribute nothing. Takes Text
// values and ASCII string literals.
template <concat_detail::ConcatPiece... Pieces>
Text TextConcat(const Pieces&... pieces) {
  std::size_t total = (std::size_t{0} + ... + concat_detail::PieceOf(pieces).size());
  std::string out;
  out.reserve(total);
  (out.append(concat_detail::PieceOf(pieces)), ...);
  return Text(std::move(out));
}

}  // namespace cb
