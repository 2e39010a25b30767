// card-text-misreads: how often real code-page-936 texts would be taken for
// UTF-8 under each rule of card_text.h, and how many true UTF-8 texts each
// rule recognises. The texts: the sample data's card files, the 936
// fixtures written into the tests, windows of 1 to 10 characters of the
// glossary's Chinese, every GB2312 character and pair of characters, and
// random phrases of 1 to 10 characters.
//
//   card-text-misreads [source-folder]    (default: this checkout)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/codepage/codepage.h"
#include "translate/card_text.h"

namespace {

namespace fs = std::filesystem;
using cb::Utf8Rule;

constexpr Utf8Rule kRules[] = {Utf8Rule::AnyMultiByte, Utf8Rule::HanOnly,
                               Utf8Rule::HanAndPunctuation, Utf8Rule::CommonHanAndPunctuation};
constexpr int kRuleCount = 4;
constexpr const char* kRuleNames[] = {"any multi-byte", "Han only", "Han and punctuation",
                                      "GB2312 Han and punct."};

// Counts of one corpus: its 936 texts read as UTF-8 by each rule (misreads),
// and their UTF-8 forms recognised by each rule.
struct Tally {
  explicit Tally(std::string tallyName) : name(std::move(tallyName)) {}

  std::string name;
  long long texts = 0;
  long long misread[kRuleCount] = {};
  long long recognised[kRuleCount] = {};
  std::vector<std::string> examples;  // 936 texts the chosen rule misreads

  void Add(std::string_view gbk, bool withUtf8 = true) {
    ++texts;
    for (int r = 0; r < kRuleCount; ++r) {
      if (cb::MatchesUtf8Rule(gbk, kRules[r])) {
        ++misread[r];
        if (kRules[r] == cb::kCardTextUtf8Rule && examples.size() < 5) {
          examples.emplace_back(gbk);
        }
      }
    }
    if (!withUtf8) return;
    const std::string utf8 = cb::platform::Cp936ToUtf8(gbk);
    for (int r = 0; r < kRuleCount; ++r) {
      if (cb::MatchesUtf8Rule(utf8, kRules[r])) ++recognised[r];
    }
  }
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool IsHanOrPunctuation(char16_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3000 && c <= 0x303F) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x2000 && c <= 0x206F) || c == 0x00B7;
}

// A 936 text of Chinese: well-formed 936 whose characters are ASCII, Han or
// the punctuation Chinese uses, at least one of them not ASCII. A fixture
// that is UTF-8 on purpose reads in 936 as private-use or rare symbols and
// is left out, mostly; the ones that slip through show among the examples.
bool IsChinese936(std::string_view bytes) {
  if (!cb::platform::IsValid936(bytes)) return false;
  bool chinese = false;
  for (char16_t c : cb::platform::Decode936(bytes)) {
    if (c >= 0x80 && !IsHanOrPunctuation(c)) return false;
    chinese = chinese || c >= 0x80;
  }
  return chinese;
}

// Stands for a raw source byte beyond ASCII inside a literal.
constexpr char kRawMark = '\x01';

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The string literals of a C++ source written in escapes (no raw byte
// beyond ASCII: those are the source's own UTF-8), their escapes undone;
// adjacent literals are joined, as the compiler joins them.
std::vector<std::string> EscapedLiterals(std::string_view source) {
  std::vector<std::string> literals;
  std::string current;
  bool open = false;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (!open) {
      if (c == '"' && (i == 0 || (source[i - 1] != '\'' && source[i - 1] != 'R'))) {
        open = true;
      } else if (c != ' ' && c != '\n' && c != '\t' && c != '\r' && !current.empty()) {
        literals.push_back(std::move(current));
        current.clear();
      }
      continue;
    }
    if (c == '"') {
      open = false;
    } else if (c == '\\' && i + 1 < source.size()) {
      const char e = source[++i];
      if (e == 'x') {
        int value = 0, digits = 0;
        while (i + 1 < source.size() && HexValue(source[i + 1]) >= 0 && digits < 2) {
          value = value * 16 + HexValue(source[++i]);
          ++digits;
        }
        current += static_cast<char>(value);
      } else if (e == 'n') {
        current += '\n';
      } else if (e == 'r') {
        current += '\r';
      } else if (e == 't') {
        current += '\t';
      } else if (e >= '0' && e <= '7') {
        current += '\0';  // ends the text, as a Text would end there
      } else {
        current += e;
      }
    } else if (c == '\n') {
      open = false;  // a quote inside a comment or character literal
      current.clear();
    } else {
      current += static_cast<unsigned char>(c) >= 0x80 ? kRawMark : c;
    }
  }
  if (!current.empty()) literals.push_back(std::move(current));
  std::erase_if(literals, [](const std::string& literal) {
    return literal.find(kRawMark) != std::string::npos;
  });
  return literals;
}

std::string Pair(int lead, int trail) {
  return {static_cast<char>(lead), static_cast<char>(trail)};
}

// Every mapped two-byte character of GB2312 (rows 0xA1..0xF7, columns
// 0xA1..0xFE) and, of them, the 3755 of level 1 (rows 0xB0..0xD7).
void Gb2312(std::vector<std::string>& all, std::vector<std::string>& level1) {
  for (int lead = 0xA1; lead <= 0xF7; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      const std::string c = Pair(lead, trail);
      if (!IsChinese936(c)) continue;
      all.push_back(c);
      if (lead >= 0xB0 && lead <= 0xD7) level1.push_back(c);
    }
  }
}

void Print(const Tally& t) {
  std::printf("%-44s %10lld", t.name.c_str(), t.texts);
  for (long long m : t.misread) {
    std::printf(" %10lld (%6.3f%%)", m, t.texts ? 100.0 * static_cast<double>(m) / static_cast<double>(t.texts) : 0.0);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::path(CB_SOURCE_DIR);
  std::vector<Tally> tallies;

  Tally sample{"sample data card files"};
  for (const auto& entry : fs::recursive_directory_iterator(root / "data" / "sample")) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".card_name" || ext == ".card_description") {
      std::string bytes = ReadAll(entry.path());
      sample.Add(bytes.substr(0, bytes.find('\0')));
    }
  }
  tallies.push_back(sample);

  Tally fixtures{"936 fixtures in the sources"};
  for (const char* folder : {"src", "testing", "tests", "bench"}) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      for (const std::string& literal : EscapedLiterals(ReadAll(entry.path()))) {
        const std::string text = literal.substr(0, literal.find('\0'));
        if (IsChinese936(text)) fixtures.Add(text);
      }
    }
  }
  tallies.push_back(fixtures);

  // The glossary's Chinese, every window of 1 to 10 characters.
  Tally glossary{"glossary windows of 1-10 characters"};
  {
    std::ifstream in(root / "testing" / "glossary.tsv", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      const auto tab = line.find('\t');
      if (tab == std::string::npos) continue;
      std::string chinese = line.substr(tab + 1);
      if (!chinese.empty() && chinese.back() == '\r') chinese.pop_back();
      const std::u16string units = cb::platform::DecodeUtf8(chinese);
      for (std::size_t start = 0; start < units.size(); ++start) {
        for (std::size_t n = 1; n <= 10 && start + n <= units.size(); ++n) {
          glossary.Add(cb::platform::Encode936(units.substr(start, n)));
        }
      }
    }
  }
  tallies.push_back(glossary);

  std::vector<std::string> all, level1;
  Gb2312(all, level1);
  Tally singles{"GB2312 level 1, each character"};
  for (const std::string& c : level1) singles.Add(c);
  tallies.push_back(singles);
  Tally allSingles{"GB2312 all, each character"};
  for (const std::string& c : all) allSingles.Add(c);
  tallies.push_back(allSingles);

  Tally pairs{"GB2312 level 1, every pair"};
  for (const std::string& a : level1) {
    for (const std::string& b : level1) pairs.Add(a + b, false);
  }
  tallies.push_back(pairs);
  Tally allPairs{"GB2312 all, every pair"};
  for (const std::string& a : all) {
    for (const std::string& b : all) allPairs.Add(a + b, false);
  }
  tallies.push_back(allPairs);

  std::mt19937 random(936);
  const auto phrases = [&random](const std::vector<std::string>& from, const char* name,
                                 int count) {
    Tally t{name};
    std::uniform_int_distribution<std::size_t> pick(0, from.size() - 1);
    std::uniform_int_distribution<int> length(1, 10);
    for (int k = 0; k < count; ++k) {
      std::string text;
      for (int n = length(random); n > 0; --n) text += from[pick(random)];
      t.Add(text);
    }
    return t;
  };
  tallies.push_back(phrases(level1, "random level-1 phrases of 1-10 characters", 1000000));
  tallies.push_back(phrases(all, "random GB2312 phrases of 1-10 characters", 1000000));

  std::printf("936 texts read as UTF-8 by each rule (misreads):\n");
  std::printf("%-44s %10s", "corpus", "texts");
  for (const char* name : kRuleNames) std::printf(" %21s", name);
  std::printf("\n");
  for (const Tally& t : tallies) Print(t);

  std::printf("\nTheir UTF-8 forms recognised as UTF-8 by each rule:\n");
  for (const Tally& t : tallies) {
    if (t.recognised[0] == 0) continue;
    std::printf("%-44s %10lld", t.name.c_str(), t.texts);
    for (long long r : t.recognised) {
      std::printf(" %10lld (%6.2f%%)", r, 100.0 * static_cast<double>(r) / static_cast<double>(t.texts));
    }
    std::printf("\n");
  }

  std::printf("\nExamples the rule in use misreads (936 shown as UTF-8):\n");
  for (const Tally& t : tallies) {
    for (const std::string& example : t.examples) {
      std::printf("  %s: \"%s\" read as \"%s\"\n", t.name.c_str(),
                  cb::platform::Cp936ToUtf8(example).c_str(), example.c_str());
    }
  }
  return 0;
}
