#include "files/find_file.h"

#include <string>
#include <string_view>
#include <vector>

#include "files/run_directory.h"
#include "platform/sys/directory.h"
#include "platform/sys/native_path.h"
#include "text/char_walk.h"
#include "text/path_separator.h"

namespace cb {

struct FileSearch::State {
  platform::DirectoryReader reader;
  std::string namePattern;  // 936
};

FileSearch::FileSearch() = default;
FileSearch::~FileSearch() = default;
FileSearch::FileSearch(FileSearch&& other) noexcept = default;
FileSearch& FileSearch::operator=(FileSearch&& other) noexcept = default;

static_assert(kAttributeReadOnly == platform::kFileReadOnly &&
              kAttributeHidden == platform::kFileHidden &&
              kAttributeSystem == platform::kFileSystem &&
              kAttributeFolder == platform::kFileFolder &&
              kAttributeArchive == platform::kFileArchive);

namespace {

// Cuts a 936 text into its characters (a byte from 0x80 up takes the next
// byte with it), so a "?" stands for one whole character.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> characters;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t width = char_walk::IsLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
    characters.push_back(text.substr(i, width));
    i += width;
  }
  return characters;
}

bool SameCharacter(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() == 2) return a == b;
  return char_walk::FoldAsciiCase(a[0]) == char_walk::FoldAsciiCase(b[0]);
}

// "*" takes any run of characters, "?" exactly one; backtracks to the last "*".
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  const auto p = Characters(pattern);
  const auto n = Characters(name);
  std::size_t pi = 0, ni = 0;
  std::size_t starAt = std::string_view::npos, resumeAt = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == "*") {
      starAt = pi++;
      resumeAt = ni;
    } else if (pi < p.size() && (p[pi] == "?" || SameCharacter(p[pi], n[ni]))) {
      ++pi;
      ++ni;
    } else if (starAt != std::string_view::npos) {
      pi = starAt + 1;
      ni = ++resumeAt;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == "*") ++pi;
  return pi == p.size();
}

// As Windows matches: a pattern ending in ".*" also matches names without
// that dot, so "*.*" takes every name.
bool NameMatches(std::string_view pattern, std::string_view name) {
  // Stars alone, with or without ".*" after them, take every name: a big
  // folder listed whole is not matched name by name.
  std::string_view stars = pattern;
  if (stars.ends_with(".*")) stars.remove_suffix(2);
  if (!stars.empty() && stars.find_first_not_of('*') == std::string_view::npos) return true;
  if (WildcardMatch(pattern, name)) return true;
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         WildcardMatch(pattern.substr(0, pattern.size() - 2), name);
}

bool Accepted(std::uint32_t attributes, std::optional<int> mask) {
  if (!mask) return (attributes & platform::kFileFolder) == 0;
  const auto m = static_cast<std::uint32_t>(*mask) & 0x37u;
  if (m == 0) return attributes == 0;
  return (attributes & m) != 0;
}

}  // namespace

Text FindFile(const Text& pattern, std::optional<int> mask, FileSearch& search) {
  if (!pattern.empty()) {
    EndFileSearch(search);
    const std::string_view whole = pattern.view();
    const std::size_t slash = LastPathSeparator(whole);
    std::string folder;
    std::string_view name = whole;
    if (slash == std::string_view::npos) {
      folder = ".";
    } else {
      folder = slash == 0 ? std::string(1, kPathSeparator) : std::string(whole.substr(0, slash));
      name = whole.substr(slash + 1);
    }
    if (name.empty()) return {};
    auto state = std::make_unique<FileSearch::State>();
    if (!state->reader.Open(platform::NativePath(folder))) return {};
    state->namePattern = std::string(name);
    search.state_ = std::move(state);
  }
  if (!search.state_) return {};

  // Told apart by the folder bit alone: the file system is not asked for the rest.
  const bool folderBitOnly = !mask || (static_cast<std::uint32_t>(*mask) & 0x37u) == platform::kFileFolder;
  while (auto entry = search.state_->reader.Next(folderBitOnly ? platform::kFileFolder : ~std::uint32_t{0})) {
    if (NameMatches(search.state_->namePattern, entry->name) && Accepted(entry->attributes, mask)) {
      return Text(std::move(entry->name));
    }
  }
  EndFileSearch(search);
  return {};
}

void EndFileSearch(FileSearch& search) { search.state_.reset(); }

}  // namespace cb
