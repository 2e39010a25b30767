#include "app/shell/list_layout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTest>

#include "platform/ui/ico_listbox_ex.h"

namespace cb {
namespace {

// Lays the list out now and says whether its first row shows whole without
// scrolling.
bool FirstRowShowsWhole(platform::IcoListboxEx& list) {
  list.doItemsLayout();
  QApplication::processEvents();
  const QRect row = list.visualRect(list.model()->index(0, 0));
  return list.verticalScrollBar()->maximum() == 0 && list.viewport()->rect().contains(row);
}

TEST(RoleRowHeightTest, OneRowIsItsFramePaddingPictureTitleAndSpacingAboveAndBelow) {
  // The spacing and the font varied one at a time.
  struct Case {
    const char* label;
    int spacing;
    int pixelSize;
  };
  const Case cases[] = {
      {"the form's spacing", 4, 12},
      {"no spacing", 0, 12},
      {"wide spacing", 11, 12},
      {"a large title", 4, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    platform::IcoListboxEx list;
    QFont font = list.font();
    font.setPixelSize(c.pixelSize);
    list.setFont(font);
    list.setSpacing(c.spacing);
    platform::InsertItem_IcoListboxEx(&list, -1, 3, {}, Text("Role"));

    // A row from top to bottom: the list's frame, the spacing, 4 pixels, the
    // picture's box, 4 pixels, one line of title, 6 pixels, the spacing and
    // the frame again.
    const int frame = list.frameWidth();
    const int picture = list.iconFit().box.height();
    const int title = QFontMetrics(font).height();
    const int expected = frame + c.spacing + 4 + picture + 4 + title + 6 + c.spacing + frame;
    EXPECT_EQ(RoleRowHeight(list), expected);

    // Qt's own layout of the list agrees: exactly that high, the row shows
    // whole; a pixel lower, it does not.
    list.resize(500, expected);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_TRUE(FirstRowShowsWhole(list));
    list.resize(500, expected - 1);
    EXPECT_FALSE(FirstRowShowsWhole(list));
  }
}

}  // namespace
}  // namespace cb
