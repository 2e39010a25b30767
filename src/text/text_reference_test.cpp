// The real text operations against their plain character-walking versions
// over many generated texts mixing ASCII, two-byte characters (second bytes
// that are letters, commas or spaces too), full-width spaces and digits, and
// dangling lead bytes, with start positions and counts in and out of range.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "testing/text_reference.h"

namespace cb {
namespace {

using text_reference::Case;
using text_reference::Disagreement;

class TextGenerator {
 public:
  explicit TextGenerator(unsigned seed) : random_(seed) {}

  std::string Text(int maxPieces) {
    static const std::vector<std::string> kPieces = {
        "a", "b", "A", "B", "x", "X", ",", " ", "\t", "-", "1", "9", "#",
        "\xB0\xA1",   // an ordinary Chinese character
        "\xB0" "a",   // second byte equal to a lower-case letter
        "\xB0" "A",   // ... an upper-case letter
        "\xB0,",      // ... the default separator
        "\xB0 ",      // ... a space
        "\xA1\xA1",   // full-width space
        "\xA3\xB1",   // full-width digit one
        "\xA3\xAD",   // full-width minus
        "\xB0\xB0",   // second byte that is itself a lead byte value
        "\xA1",       // a lone lead byte: pairs with whatever follows
        "\x80" "A",   // the lowest lead byte
        "\x7F",       // the highest byte that is a character of its own
    };
    std::string out;
    const int pieces = Below(maxPieces + 1);
    for (int i = 0; i < pieces; ++i) out += kPieces[static_cast<std::size_t>(Below(static_cast<int>(kPieces.size())))];
    return out;
  }

  // Sought texts: generated ones, or any run of bytes of the text (which may
  // begin or end inside a two-byte character).
  std::string Sought(const std::string& text) {
    if (!text.empty() && Below(8) == 0) return text.substr(text.size() - 1);
    if (!text.empty() && Below(2) == 0) {
      const auto from = static_cast<std::size_t>(Below(static_cast<int>(text.size())));
      return text.substr(from, static_cast<std::size_t>(Below(4)));
    }
    return Text(2);
  }

  std::optional<int> Number(int length) {
    switch (Below(8)) {
      case 0: return std::nullopt;
      case 1: return Below(2) ? INT_MIN : INT_MAX;
      default: return Below(length + 7) - 3;  // -3 .. length + 3
    }
  }

  bool Flag() { return Below(2) == 1; }

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

 private:
  std::mt19937 random_;
};

// Runs the given number of generated cases; after ten disagreements the
// rest would only repeat the same fault.
template <typename MakeText>
void ExpectAgreement(TextGenerator& gen, int rounds, MakeText makeText) {
  int failures = 0;
  for (int i = 0; i < rounds && failures < 10; ++i) {
    Case c;
    c.text = makeText(i);
    c.sought = gen.Sought(c.text);
    c.replacement = gen.Text(2);
    c.start = gen.Number(static_cast<int>(c.text.size()));
    c.count = gen.Number(4);
    c.flag = gen.Flag();
    if (const std::string problem = Disagreement(c); !problem.empty()) {
      ADD_FAILURE() << problem;
      ++failures;
    }
  }
}

TEST(TextOperationsAgainstPlainVersions, GeneratedTexts) {
  TextGenerator gen(20240613);
  ExpectAgreement(gen, 60000, [&](int i) { return gen.Text(i % 3 == 0 ? 30 : 8); });
}

TEST(TextOperationsAgainstPlainVersions, DanglingLeadAtTheEnd) {
  TextGenerator gen(7);
  ExpectAgreement(gen, 20000, [&](int) { return gen.Text(10) + (gen.Flag() ? "\xB0" : "\xA1"); });
}

TEST(TextOperationsAgainstPlainVersions, LongAsciiRunsUseTheFastPath) {
  // Runs of 8 bytes and more without lead bytes are skipped word by word.
  TextGenerator gen(99);
  ExpectAgreement(gen, 3000, [&](int) {
    std::string text;
    for (int k = gen.Below(5); k >= 0; --k) {
      text += std::string(static_cast<std::size_t>(gen.Below(40)), gen.Flag() ? 'x' : 'a');
      text += gen.Text(3);
    }
    return text;
  });
}

}  // namespace
}  // namespace cb
