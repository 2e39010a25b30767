// A reply's raw header block on arbitrary bytes: the normal form is what a
// plain line-by-line reading gives (every line ended "\r\n", a "\r" before
// "\n" dropped, cut at the first zero byte), reading a whole one again changes
// nothing, and the cookies are the ones a plain reading of the "Set-Cookie"
// lines finds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "text/spaces.h"
#include "web/reply_headers.h"

namespace {

using cb::fuzz::Check;

std::string PlainBlock(std::string_view received) {
  std::string block;
  while (!received.empty()) {
    const std::size_t end = received.find('\n');
    std::string_view line = received.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    block.append(line).append("\r\n");
    if (end == std::string_view::npos) break;
    received.remove_prefix(end + 1);
  }
  // A zero byte ends the block where it stands, like a C string's end.
  return block.substr(0, block.find('\0'));
}

bool StartsAt(std::string_view text, std::size_t at, std::string_view marker, bool anyCase) {
  if (text.size() - at < marker.size()) return false;
  for (std::size_t i = 0; i < marker.size(); ++i) {
    char a = text[at + i], b = marker[i];
    if (anyCase && a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (anyCase && b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

std::size_t Step(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]) >= 0x80 ? 2 : 1;
}

// The first place at or after `from`, a character start, where marker begins.
std::size_t FindChar(std::string_view text, std::string_view marker, std::size_t from) {
  for (std::size_t at = 0; at < text.size(); at += Step(text, at))
    if (at >= from && StartsAt(text, at, marker, false)) return at;
  return std::string_view::npos;
}

// The cookies of a block whose lines each end "\r\n".
std::string PlainCookies(std::string_view block) {
  std::string cookies;
  std::size_t lineStart = 0;
  while (lineStart < block.size()) {
    const std::size_t lineEnd = FindChar(block, "\r\n", lineStart);
    const std::string_view line = block.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd == std::string_view::npos ? block.size() : lineEnd + 2;
    // The name before the first ": " is exactly "Set-Cookie".
    if (!line.starts_with("Set-Cookie: ") || FindChar(line, ": ", 0) != 10) continue;
    std::string cookie;
    const std::size_t semicolon = FindChar(line, ";", 0);
    if (semicolon != std::string_view::npos) {
      // Between the first "Set-Cookie:" and the first ";" after it.
      const std::size_t end = FindChar(line, ";", 11);
      if (end != std::string_view::npos) cookie = std::string(line.substr(11, end - 11));
    } else {
      for (std::size_t at = 0; at < line.size();) {
        if (StartsAt(line, at, "set-cookie:", true)) {
          at += 11;
        } else {
          const std::size_t step = std::min(Step(line, at), line.size() - at);
          cookie.append(line.substr(at, step));
          at += step;
        }
      }
    }
    cookies += cb::TextTrim(cb::Text(cookie)).bytes();
    cookies += "; ";
  }
  if (cookies.size() >= 2) cookies.resize(cookies.size() - 2);
  return cookies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cb;
  const std::string_view received(reinterpret_cast<const char*>(data), size);
  const Text block = ReplyHeaderBlock(received);
  Check(block.view() == PlainBlock(received), "the block as a plain line reading gives it");
  if (received.find('\0') == std::string_view::npos)
    Check(ReplyHeaderBlock(block.view()) == block, "a normal block reads as itself");
  Check(ReplyCookies(block).view() == PlainCookies(block.view()),
        "the cookies a plain reading finds");
  return 0;
}
