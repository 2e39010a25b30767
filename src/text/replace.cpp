#include "text/replace.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "text/char_walk.h"

namespace cb {

Text TextReplace(const Text& text, const Text& pattern, const Text& replacement,
                 std::optional<int> start, std::optional<int> count, bool matchCase) {
  const std::string_view s = text.view();
  const std::string_view pat = pattern.view();
  const std::size_t offset = (start && *start > 1) ? static_cast<std::size_t>(*start) - 1 : 0;
  std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  if (count && *count >= 0) limit = static_cast<std::uint64_t>(*count);
  if (s.empty() || pat.empty() || offset >= s.size() || limit == 0) return text;

  std::string out;
  // Room for the unchanged case at once; longer replacements grow it.
  out.reserve(s.size() + (replacement.size() > pat.size() ? s.size() / 4 : 0));
  out.append(s.substr(0, offset));
  std::size_t p = offset;
  for (std::uint64_t done = 0; done < limit; ++done) {
    const std::size_t q = char_walk::FindAligned(s, p, s.size(), pat, !matchCase);
    if (q == std::string_view::npos) {
      // The character scan would still meet a dangling last byte when the
      // pattern is one byte long: compared first, dropped when it differs.
      if (pat.size() == 1 && p < s.size() &&
          char_walk::WalkTo(s, p, s.size() - 1) == s.size() - 1 &&
          char_walk::IsDangling(s, s.size() - 1)) {
        out.append(s.substr(p, s.size() - 1 - p));
        if (s.back() == pat[0]) out.append(replacement.view());
        return Text(std::move(out));
      }
      break;
    }
    out.append(s.substr(p, q - p));
    out.append(replacement.view());
    p = q + pat.size();
  }
  out.append(s.substr(p));
  return Text(std::move(out));
}

}  // namespace cb
