/*
 * Checks the icon list through its free-function entry points and through the element template
 * API, using gtest with a Qt widget. The plain tests cover a picture that outlives its handle,
 * insert and delete positions with their titles, and which changes of the current item raise
 * itemSelected. The CardTemplateTest fixture binds a template of three elements to the list: a
 * small picture, a frame covering the whole 100 by 150 card, and a text box. It then adds two
 * items. Render paints item 0 straight through PaintIconItem onto a white canvas, so pixels can be
 * checked without showing a window.
 */
#include "platform/ui/ico_listbox_ex.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "platform/ui/element_template.h"
#include "platform/ui/item_painter.h"
#include "platform/ui/picture.h"
#include "testing/qt_test_support.h"
#include "text/local.h"

namespace cb::platform {
namespace {

using testing_support::EncodeImage;
using testing_support::FontBlock;
using testing_support::Solid;

TEST(IcoListboxExTest, AnItemKeepsItsPictureWhenTheHandleIsReleased) {
  IcoListboxEx list;
  Picture p = LoadImageEx(EncodeImage(Solid(4, 4, 0xFFFF0000), "PNG"));
  // Position -1 is out of range and appends. DestroyImageEx then releases the caller's handle, and
  // the item keeps the picture it fitted.
  InsertItem_IcoListboxEx(&list, -1, 1, p, "a");
  DestroyImageEx(p);
  EXPECT_FALSE(p);
  ASSERT_TRUE(list.item(0)->picture);
  EXPECT_EQ(list.item(0)->picture->pixel(1, 1), 0xFFFF0000u);
}

TEST(IcoListboxExTest, InsertPositionsDeleteAndTitles) {
  IcoListboxEx list;
  // The order builds as b; then b, 角色; then a, b, 角色; then z is appended, and the checks below
  // read that order back.
  InsertItem_IcoListboxEx(&list, -1, 1, {}, "b");
  InsertItem_IcoListboxEx(&list, -1, 1, {}, LocalText("角色"));
  InsertItem_IcoListboxEx(&list, std::nullopt, 1, {}, "a");  // absent: the front
  InsertItem_IcoListboxEx(&list, 99, 1, {}, "z");            // past the end: appended
  ASSERT_EQ(list.itemCount(), 4);
  EXPECT_EQ(GetItemTitle_IcoListboxEx(&list, 0), Text("a"));
  EXPECT_EQ(GetItemTitle_IcoListboxEx(&list, 1), Text("b"));
  EXPECT_EQ(GetItemTitle_IcoListboxEx(&list, 2), LocalText("角色"));
  EXPECT_EQ(GetItemTitle_IcoListboxEx(&list, 3), Text("z"));
  // Index 4 and index -1 are outside the list, so both give an empty title.
  EXPECT_EQ(GetItemTitle_IcoListboxEx(&list, 4), Text());
  EXPECT_EQ(GetItemTitle_IcoListboxEx(&list, -1), Text());

  // Removes b and 角色, leaving a and z; the index of -1 below then removes both, whatever the
  // count.
  DeleteItem_IcoListboxEx(&list, 1, 2);
  ASSERT_EQ(list.itemCount(), 2);
  EXPECT_EQ(GetItemTitle_IcoListboxEx(&list, 1), Text("z"));
  DeleteItem_IcoListboxEx(&list, -1, 1);
  EXPECT_EQ(list.itemCount(), 0);

  // Sixteen untitled items arrive in one call, and a count of 0 changes nothing.
  InsertItem_IcoListboxEx(&list, std::nullopt, 16);
  EXPECT_EQ(list.itemCount(), 16);
  InsertItem_IcoListboxEx(&list, -1, 0);
  EXPECT_EQ(list.itemCount(), 16);
}

TEST(IcoListboxExTest, CurrentItemFromCodeRaisesNoSelectionButTheUserDoes) {
  IcoListboxEx list;
  list.resize(400, 300);
  QSignalSpy selected(&list, &IcoListboxEx::itemSelected);
  // On an empty list, setCurrentItem returns before touching the selection.
  list.setCurrentItem(0);  // empty list: nothing
  EXPECT_EQ(list.currentItem(), -1);
  for (const char* t : {"a", "b", "c"}) InsertItem_IcoListboxEx(&list, -1, 1, {}, Text(std::string_view(t)));
  list.setCurrentItem(1);
  EXPECT_EQ(list.currentItem(), 1);
  EXPECT_EQ(selected.count(), 0);

  list.show();
  // The window must be exposed before visualRect and simulated clicks give real positions.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  const QPoint first = list.visualRect(list.model()->index(0, 0)).center();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first);
  EXPECT_EQ(list.currentItem(), 0);
  EXPECT_EQ(selected.count(), 1);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first);  // again: still an event
  EXPECT_EQ(selected.count(), 2);
  // The arrow key moves the current item from 0 to 1, a change, so it emits.
  QTest::keyClick(list.viewport(), Qt::Key_Right);
  EXPECT_EQ(list.currentItem(), 1);
  EXPECT_EQ(selected.count(), 3);
}

class CardTemplateTest : public testing::Test {
 protected:
  void SetUp() override {
    list.resize(600, 800);
    templ = ControlGetBindControl(&list);
    ControlInsertElem(templ, 3);
    // Element 0 sits at (10,10) and is 20 by 20; element 1 covers the whole 100 by 150 card;
    // element 2 is the text box at (10,100), 80 by 40.
    ControlSetElemAttribute_Imsge(templ, 0, 10, 10, 20, 20);   // small picture on top
    ControlSetElemAttribute_Imsge(templ, 1, 0, 0, 100, 150);   // frame beneath all
    ControlSetElemAttribute_Text(templ, 2, 10, 100, 80, 40, FontBlock(u"宋体", 13));
    InsertItem_IcoListboxEx(&list, std::nullopt, 2);
  }

  QImage Render() {
    // The canvas matches the card size the elements span, and option.rect puts the item at its
    // origin.
    QImage canvas(100, 150, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.rect = QRect(0, 0, 100, 150);
    PaintIconItem(painter, option, *list.item(0), list.elementLayouts());
    return canvas;
  }

  IcoListboxEx list;
  TemplateHandle templ = nullptr;
};

TEST_F(CardTemplateTest, GeometryFontAndItemSize) {
  ASSERT_EQ(templ, ControlGetBindControl(&list));
  ASSERT_EQ(templ->elements().size(), 3u);
  EXPECT_EQ(templ->elements()[2].rect, QRect(10, 100, 80, 40));
  EXPECT_EQ(templ->elements()[2].font.pixelSize(), 13);
  EXPECT_EQ(templ->elements()[2].font.families().value(0), QString::fromUtf8("宋体"));
  // The font lists more families than the one asked for; this checks that a fallback family is
  // among them.
  EXPECT_TRUE(templ->elements()[2].font.families().contains("Noto Serif CJK SC"));
  // The frame reaches furthest, so it alone sets the card size.
  EXPECT_EQ(ElementsSize(templ->elements()), QSize(100, 150));
}

TEST_F(CardTemplateTest, ElementDataPerItemAndOutOfRangeIgnored) {
  Picture red = LoadImageEx(EncodeImage(Solid(20, 20, 0xFFFF0000), "PNG"));
  ControlSetElemData_Imsge(templ, 1, 0, red);
  // The colour is passed as a signed int: -657931 has the 32-bit pattern 0xFFF5F5F5, which is what
  // the item keeps.
  ControlSetElemData_Text(templ, 1, 2, LocalText("名字"), -657931);
  ControlSetElemData_Text(templ, 0, 2, "plain");
  ControlSetElemData_Text(templ, 5, 2, "nowhere");  // no item 5
  ControlSetElemData_Text(templ, 0, 7, "nowhere");  // no element 7
  // Releasing the handle after the set leaves the element's picture in place.
  DestroyImageEx(red);
  ASSERT_EQ(list.item(1)->elements.size(), 3u);
  EXPECT_TRUE(list.item(1)->elements[0].picture);
  EXPECT_EQ(list.item(1)->elements[2].text, QString::fromUtf8("名字"));
  EXPECT_EQ(list.item(1)->elements[2].colour, std::optional<QRgb>(0xFFF5F5F5u));
  EXPECT_EQ(list.item(0)->elements[2].text, "plain");
  EXPECT_FALSE(list.item(0)->elements[2].colour);
  // Item 0 still has three values, so the write to element 7 added none.
  EXPECT_EQ(list.item(0)->elements.size(), 3u);
}

TEST_F(CardTemplateTest, FramePaintedBeneathTheSmallerPictureAndTheText) {
  Picture frame = LoadImageEx(EncodeImage(Solid(100, 150, 0xFF0000FF), "PNG"));
  Picture small = LoadImageEx(EncodeImage(Solid(20, 20, 0xFF00FF00), "PNG"));
  // The frame is element 1, set after element 0: painting order is by size.
  ControlSetElemData_Imsge(templ, 0, 0, small);
  ControlSetElemData_Imsge(templ, 0, 1, frame);
  // -1 has the all-ones pattern, an opaque white text that the scan below looks for against the
  // frame. The words are too long for one line of the 80-wide box.
  ControlSetElemData_Text(templ, 0, 2, "WWWWWWWW WWWWWWWW WWWWWWWW WWWWWWWW", -1);
  const QImage out = Render();
  // (20,20) lies inside the small picture's box, which spans 10 to 29 on both axes.
  EXPECT_EQ(out.pixel(20, 20), 0xFF00FF00u);  // small picture on top of the frame
  EXPECT_EQ(out.pixel(50, 80), 0xFF0000FFu);  // frame elsewhere
  bool white = false;  // some text pixel inside the text box, none below it
  for (int y = 100; y < 140; ++y)
    for (int x = 10; x < 90; ++x) white |= out.pixel(x, y) == 0xFFFFFFFFu;
  EXPECT_TRUE(white);
  // Row 145 is below the text box's last row, 139, so lines that do not fit must leave the frame
  // colour there untouched.
  for (int x = 0; x < 100; ++x) EXPECT_EQ(out.pixel(x, 145), 0xFF0000FFu) << x;  // clipped
}

}  // namespace
}  // namespace cb::platform
