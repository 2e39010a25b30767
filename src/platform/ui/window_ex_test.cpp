#include "platform/ui/window_ex.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

namespace cb::platform {
namespace {

TEST(WindowExTest, StatusTextIsDrawnAtTheRightEndBesideTheTitle) {
  QWidget parent;
  parent.resize(600, 200);
  auto* band = new WindowEx(&parent);
  band->setTitle("Alpha");
  std::vector<QString> changes;
  QObject::connect(band, &WindowEx::statusTextChanged,
                   [&](const QString& text) { changes.push_back(text); });
  parent.show();
  // The right end of the band is plain background until there is a status.
  auto rightEnd = [&] { return band->grab().toImage().copy(band->width() - 120, 0, 120, band->height()); };
  const QImage before = rightEnd();
  band->setStatusText("1/4");
  band->setStatusText("1/4");  // the same text: no change
  EXPECT_NE(rightEnd(), before);
  band->setStatusText(QString());
  EXPECT_EQ(rightEnd(), before) << "nothing once the text is empty";
  EXPECT_EQ(changes, (std::vector<QString>{QString("1/4"), QString()}));
  EXPECT_EQ(band->title(), "Alpha");
}

}  // namespace
}  // namespace cb::platform
