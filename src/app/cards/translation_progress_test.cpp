/*
 * Checks the band text over a run: empty for a zero total, counts while running, counts with
 * failures appended, then only failures, or nothing, once done plus failed reaches the total.
 */
#include "app/cards/translation_progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace cb {
namespace {

TEST(TranslationProgressTextTest, CountsWhileRunningThenOnlyFailures) {
  struct Case {
    TranslationProgress progress;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, ""},
      {{0, 0, 11}, "翻译 0/11"},
      {{3, 0, 11}, "翻译 3/11"},
      {{3, 2, 11}, "翻译 3/11  2 未译"},
      {{11, 0, 11}, ""},
      {{9, 2, 11}, "2 未译"},
      {{0, 1, 1}, "1 未译"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TranslationProgressText(c.progress), QString::fromUtf8(c.text));
  }
}

}  // namespace
}  // namespace cb
