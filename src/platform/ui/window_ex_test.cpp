#include "platform/ui/window_ex.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

namespace cb::platform {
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

TEST(WindowExTest, ProgressIsDrawnAtTheRightEndBesideTheTitle) {
  QWidget parent;
  parent.resize(600, 200);
  auto* band = new WindowEx(&parent);
  band->setTitle("Alpha");
  std::vector<QString> changes;
  QObject::connect(band, &WindowEx::translationProgressChanged,
                   [&](const QString& text) { changes.push_back(text); });
  parent.show();
  // The right end of the band is plain background until there is progress.
  auto rightEnd = [&] { return band->grab().toImage().copy(band->width() - 120, 0, 120, band->height()); };
  const QImage before = rightEnd();
  band->setTranslationProgress({1, 0, 4});
  band->setTranslationProgress({1, 0, 4});  // the same text: no change
  EXPECT_NE(rightEnd(), before);
  band->setTranslationProgress({4, 0, 4});
  EXPECT_EQ(rightEnd(), before) << "nothing once all are done";
  EXPECT_EQ(changes, (std::vector<QString>{QString::fromUtf8("翻译 1/4"), QString()}));
  EXPECT_EQ(band->title(), "Alpha");
}

}  // namespace
}  // namespace cb::platform
