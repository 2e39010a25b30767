// The icon lists as users and assistive technology meet them: pictures kept
// at their drawn size, huge texts, keys, focus, accessible texts, tooltips
// and high-density screens.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <thread>

#include "platform/ui/element_template.h"
#include "platform/ui/ico_listbox_ex.h"
#include "platform/ui/item_painter.h"
#include "platform/ui/picture.h"
#include "platform/ui/qt_text.h"
#include "testing/qt_test_support.h"
#include "testing/qt_try.h"

namespace cb::platform {
namespace {

using testing_support::EncodeImage;
using testing_support::FontBlock;
using testing_support::Solid;

// The browser's card template: picture, frame, name, description; 16 items.
void MakeCardTemplate(IcoListboxEx& cards) {
  cards.resize(760, 760);
  TemplateHandle t = ControlGetBindControl(&cards);
  ControlInsertElem(t, 4);
  ControlSetElemAttribute_Imsge(t, 0, 23, 41, 190, 140);
  ControlSetElemAttribute_Imsge(t, 1, 0, 0, 235, 359);
  ControlSetElemAttribute_Text(t, 2, 20, 189, 200, 14, FontBlock(u"宋体", 13));
  ControlSetElemAttribute_Text(t, 3, 36, 220, 170, 90, FontBlock(u"宋体", 13));
  ControlSetElemPurpose(t, 2, ElementPurpose::Name);
  ControlSetElemPurpose(t, 3, ElementPurpose::Description);
  InsertItem_IcoListboxEx(&cards, std::nullopt, 16);
}

class CardListTest : public testing::Test {
 protected:
  void SetUp() override { MakeCardTemplate(list); }

  void SetTexts(int item, const QString& name, const QString& description) {
    ControlSetElemData_Text(templ, item, 2, FromQString(name));
    ControlSetElemData_Text(templ, item, 3, FromQString(description));
  }

  QRect ItemRect(int item) const { return list.visualRect(list.model()->index(item, 0)); }

  IcoListboxEx list;
  TemplateHandle templ = ControlGetBindControl(&list);
};

TEST_F(CardListTest, PicturesAreKeptAtTheirDrawnSizeAndSharedWhenGivenShared) {
  const Picture big = std::make_shared<const QImage>(Solid(400, 400, 0xFF0000FF));
  ControlSetElemData_Imsge(templ, 0, 0, big);
  const ElementValue& card = list.item(0)->elements[0];
  ASSERT_TRUE(card.picture);
  EXPECT_EQ(card.picture->size(), QSize(190, 140));
  EXPECT_EQ(card.given, big);  // kept to fit again on another screen

  // Decoded for the element: kept as it is, no second copy.
  const PictureFit fit = ControlGetElemFit(templ, 0);
  EXPECT_EQ(fit.box, QSize(190, 140));
  EXPECT_EQ(fit.devicePixelRatio, list.pictureRatio());
  const Picture exact = LoadImageEx(EncodeImage(Solid(1900, 1400, 0xFF00FF00), "JPG"), fit);
  ControlSetElemData_Imsge(templ, 1, 0, exact);
  EXPECT_EQ(list.item(1)->elements[0].picture, exact);

  // One frame for every card: one drawn picture for all of them.
  const Picture frame = std::make_shared<const QImage>(Solid(300, 400, 0xFF102030));
  for (int i = 0; i < 16; ++i) ControlSetElemData_Imsge(templ, i, 1, frame);
  const Picture drawnFrame = list.item(0)->elements[1].picture;
  ASSERT_TRUE(drawnFrame);
  EXPECT_EQ(drawnFrame->size(), QSize(235, 359));
  for (int i = 1; i < 16; ++i) EXPECT_EQ(list.item(i)->elements[1].picture, drawnFrame) << i;

  // Role icons: fitted into the icon box, aspect kept.
  IcoListboxEx roles;
  InsertItem_IcoListboxEx(&roles, -1, 1, std::make_shared<const QImage>(Solid(400, 200, 0xFFFF0000)),
                          "r");
  EXPECT_EQ(roles.item(0)->picture->size(), QSize(kItemPictureSide, kItemPictureSide / 2));
  EXPECT_EQ(roles.iconFit().aspect, Qt::KeepAspectRatio);
}

TEST_F(CardListTest, AMegabyteDescriptionPaintsWithOnlyWhatShowsLaidOut) {
  const QString huge = QString("Deal 2 damage to all enemies.\r\n").repeated(100'000);  // 3 MB
  // Converted on a worker, as a card fill prepares it; laid out on setting.
  ElementText prepared;
  std::thread worker([&prepared, bytes = FromQString(huge)] { prepared = ElementText(bytes); });
  worker.join();
  ControlSetElemData_Text(templ, 0, 2, "Raise Dead");
  ControlSetElemData_Text(templ, 0, 3, prepared);
  const ElementValue& description = list.item(0)->elements[3];
  ASSERT_TRUE(description.lines);
  // The item keeps the start of the text, not the megabytes after it.
  EXPECT_EQ(description.text, huge.left(ElementText::kElementTextKept));
  EXPECT_LT(description.lines->laidOutLength(), 4096);
  EXPECT_GE(description.lines->lineCount(), 5);

  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  const QImage shot = list.viewport()->grab().toImage();
  const QRect box = QRect(36, 220, 170, 90).translated(ItemRect(0).topLeft());
  int inked = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) inked += qGray(shot.pixel(x, y)) < 128;
  EXPECT_GT(inked, 200);
  for (int x = box.left(); x <= box.right(); ++x)  // clipped to the box
    EXPECT_GT(qGray(shot.pixel(x, box.bottom() + 2)), 200) << x;
}

TEST(ElementTextTest, KeepsTheLeadingCharactersWholeWhateverTheirWidth) {
  // Single-byte and double-byte characters in 936, the cut falling on
  // either, and a stray lead byte at the very cut.
  const qsizetype kept = ElementText::kElementTextKept;
  const QString wide = QString::fromUtf8("随");
  struct Case {
    const char* what;
    QString text;
  } const cases[] = {
      {"empty", QString()},
      {"ASCII at the limit", QString(kept, u'a')},
      {"ASCII past the limit", QString(kept + 1, u'a')},
      {"ASCII far past", QString(10 * kept, u'a')},
      {"Chinese at the limit", wide.repeated(kept)},
      {"Chinese past the limit", wide.repeated(kept + 3)},
      {"one ASCII then Chinese", u'x' + wide.repeated(kept + 3)},
      {"Chinese then ASCII", wide.repeated(kept - 1) + QString(50, u'b')},
      {"mixed pairs", (wide + u'c').repeated(kept)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ElementText(FromQString(c.text)).text(), c.text.left(kept));
  }
  // A lead byte with its trail byte cut off the file's end, past the kept
  // part, never reaches what is kept.
  const Text dangling(std::string(2 * static_cast<std::size_t>(kept), 'z') + "\xCB");
  EXPECT_EQ(ElementText(dangling).text(), QString(kept, u'z'));
}

TEST_F(CardListTest, AssistiveTechnologyReadsNamesDescriptionsAndRoleTitles) {
  SetTexts(0, "Raise Dead", QString::fromUtf8("随机消灭一个敌方随从。"));
  SetTexts(1, QString::fromUtf8("骷髅"), "");
  IcoListboxEx roles;
  for (const char* title : {"Necromancer", "剑圣"})
    InsertItem_IcoListboxEx(&roles, -1, 1, {}, FromQString(QString::fromUtf8(title)));
  list.show();
  roles.show();
  struct Case {
    IcoListboxEx* view;
    int item;
    QString name;
    QString description;
  } const cases[] = {
      {&list, 0, "Raise Dead", QString::fromUtf8("随机消灭一个敌方随从。")},
      {&list, 1, QString::fromUtf8("骷髅"), ""},
      {&list, 2, "", ""},
      {&roles, 0, "Necromancer", ""},
      {&roles, 1, QString::fromUtf8("剑圣"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(c.view);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->childCount(), c.view->itemCount());
    QAccessibleInterface* item = view->child(c.item);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(QAccessible::Name), c.name);
    EXPECT_EQ(item->text(QAccessible::Description), c.description);
  }
}

TEST_F(CardListTest, AssistiveTextsAreWholeUpToTheirLimitAndCutJustPastIt) {
  // Names and descriptions are read out whole up to 4096 characters; a
  // longer one is its first 4096 and an ellipsis.
  const QString ellipsis(QChar(0x2026));
  struct Case {
    qsizetype length;
    qsizetype kept;  // characters read out before the ellipsis, or all
    bool cut;
  };
  const Case cases[] = {{4095, 4095, false}, {4096, 4096, false}, {4097, 4096, true}};
  list.show();
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&list);
  ASSERT_TRUE(view);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    SetTexts(0, QString(c.length, u'n'), QString(c.length, u'd'));
    QAccessibleInterface* item = view->child(0);
    ASSERT_TRUE(item);
    const QString tail = c.cut ? ellipsis : QString();
    EXPECT_EQ(item->text(QAccessible::Name), QString(c.kept, u'n') + tail);
    EXPECT_EQ(item->text(QAccessible::Description), QString(c.kept, u'd') + tail);
  }
}

TEST_F(CardListTest, HoveringACardShowsItsWholeNameAndDescription) {
  SetTexts(0, "Raise Dead", "Destroy a random\r\nenemy minion.");
  const QString huge = QString(u'x').repeated(3'000'000);
  SetTexts(1, QString::fromUtf8("骷髅"), huge);
  IcoListboxEx roles;
  InsertItem_IcoListboxEx(&roles, -1, 1, {}, "Necromancer");
  list.show();
  roles.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&roles));

  auto hover = [](IcoListboxEx& view, int item) {
    const QPoint at = view.visualRect(view.model()->index(item, 0)).center();
    QHelpEvent event(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &event);
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    QToolTip::hideText();
    return shown.toPlainText();
  };
  EXPECT_EQ(hover(list, 0), "Raise Dead\nDestroy a random\nenemy minion.");
  const QString bounded = hover(list, 1);
  EXPECT_TRUE(bounded.startsWith(QString::fromUtf8("骷髅\nxxxx")));
  EXPECT_TRUE(bounded.endsWith(QChar(0x2026)));
  EXPECT_LT(bounded.size(), 2000);
  EXPECT_EQ(hover(roles, 0), "Necromancer");
}

TEST_F(CardListTest, KeysMoveWithinTheListAndEachMoveIsASelection) {
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  int perRow = 1;
  while (perRow < 16 && ItemRect(perRow).top() == ItemRect(0).top()) ++perRow;
  list.setCurrentItem(0);
  QSignalSpy selected(&list, &IcoListboxEx::itemSelected);
  struct Step {
    Qt::Key key;
    int expected;
  } const steps[] = {
      {Qt::Key_Right, 1},  {Qt::Key_Left, 0},        {Qt::Key_Down, perRow},
      {Qt::Key_Up, 0},     {Qt::Key_End, 15},        {Qt::Key_Home, 0},
      {Qt::Key_PageDown, -1}, {Qt::Key_PageUp, 0},
  };
  int moves = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    const int before = list.currentItem();
    QTest::keyClick(&list, step.key);
    if (step.expected >= 0) {
      EXPECT_EQ(list.currentItem(), step.expected);
    } else {
      EXPECT_GT(list.currentItem(), before);  // a page further, however high the page
    }
    moves += list.currentItem() != before;
    EXPECT_EQ(selected.count(), moves);
  }
}

// The share of pixels in a rectangle of the image that differ strongly from
// their right or lower neighbour: sharp edges.
double EdgeShare(const QImage& image, const QRect& area) {
  int edges = 0;
  for (int y = area.top(); y < area.bottom(); ++y)
    for (int x = area.left(); x < area.right(); ++x) {
      const int here = qGray(image.pixel(x, y));
      edges += std::abs(here - qGray(image.pixel(x + 1, y))) > 96 ||
               std::abs(here - qGray(image.pixel(x, y + 1))) > 96;
    }
  return double(edges) / (double(area.width()) * area.height());
}

TEST(IconListFocusTest, TheSelectedRoleKeepsItsPictureColoursAndTheFocusedItemIsMarked) {
  IcoListboxEx roles;
  roles.resize(400, 200);
  const QRgb colour = 0xFF20A040;
  for (const char* title : {"a", "b"})
    InsertItem_IcoListboxEx(
        &roles, -1, 1,
        std::make_shared<const QImage>(Solid(kItemPictureSide, kItemPictureSide, colour)),
        Text(std::string_view(title)));
  roles.setCurrentItem(0);
  roles.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&roles));
  const QRect cell = roles.visualRect(roles.model()->index(0, 0));
  const QPoint inPicture(cell.center().x(), cell.top() + 4 + kItemPictureSide / 2);

  roles.clearFocus();
  const QImage unfocused = roles.viewport()->grab().toImage();
  EXPECT_EQ(unfocused.pixel(inPicture), colour);  // no tint over the picture
  const QColor highlight = roles.palette().color(QPalette::Highlight);
  bool outlined = false;
  for (int x = cell.left() + 1; x <= cell.left() + 3; ++x)
    outlined |= QColor(unfocused.pixel(x, cell.center().y())) == highlight;
  EXPECT_TRUE(outlined);

  roles.activateWindow();
  roles.setFocus();
  QTRY_VERIFY(roles.hasFocus());
  const QImage focused = roles.viewport()->grab().toImage();
  EXPECT_EQ(focused.pixel(inPicture), colour);
  EXPECT_NE(focused.pixel(cell.topLeft()), unfocused.pixel(cell.topLeft()));  // focus frame

  IcoListboxEx cards;
  MakeCardTemplate(cards);
  // The frame picture only: cards otherwise look the same focused or not.
  cards.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&cards));
  const QImage plainCard = cards.viewport()->grab().toImage();
  cards.activateWindow();
  cards.setFocus();
  QTRY_VERIFY(cards.hasFocus());
  cards.setCurrentItem(0);
  const QImage focusedCard = cards.viewport()->grab().toImage();
  const QRect card = cards.visualRect(cards.model()->index(0, 0));
  EXPECT_NE(focusedCard.pixel(card.left() + 1, card.center().y()),
            plainCard.pixel(card.left() + 1, card.center().y()));
  EXPECT_EQ(focusedCard.pixel(card.center()), plainCard.pixel(card.center()));
}

// A card drawn with a picture of one-device-pixel checks and black texts on
// a white frame, grabbed at the list's ratio; the kept card picture's size is
// stored in the image's text.
QImage GrabCardForSharpness() {
  IcoListboxEx cards;
  MakeCardTemplate(cards);
  TemplateHandle t = ControlGetBindControl(&cards);
  QImage checks(380, 280, QImage::Format_RGB32);
  for (int y = 0; y < checks.height(); ++y)
    for (int x = 0; x < checks.width(); ++x)
      checks.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
  const Bytes checksPng = EncodeImage(checks, "PNG");
  for (int i = 0; i < 16; ++i) {
    ControlSetElemData_Imsge(t, i, 0, LoadImageEx(checksPng, ControlGetElemFit(t, 0)));
    ControlSetElemData_Imsge(t, i, 1, std::make_shared<const QImage>(Solid(235, 359, 0xFFFFFFFF)));
    ControlSetElemData_Text(t, i, 2, "Raise Dead", 0xFF000000);
    ControlSetElemData_Text(t, i, 3, "Destroy a random enemy minion and draw two cards.");
  }
  QImage shot = cards.grab(cards.visualRect(cards.model()->index(0, 0))).toImage();
  const QSize kept = cards.item(0)->elements[0].picture->size();
  shot.setText("kept", QString("%1x%2").arg(kept.width()).arg(kept.height()));
  return shot;
}

TEST(HighDensityChild, GrabsACard) {
  const QByteArray file = qgetenv("CB_SHARPNESS_GRAB");
  if (file.isEmpty()) GTEST_SKIP() << "run by HighDensityTest at another scale";
  ASSERT_TRUE(GrabCardForSharpness().save(QString::fromLocal8Bit(file), "PNG"));
}

TEST(HighDensityTest, AtScaleTwoCardsAreDrawnAtTheScreensFullResolution) {
  QTemporaryDir dir;
  const QString file = dir.filePath("scale2.png");
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_SCALE_FACTOR", "2");
  env.insert("CB_SHARPNESS_GRAB", file);
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=HighDensityChild.GrabsACard"});
  ASSERT_TRUE(child.waitForFinished(60'000));
  ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
  QImage sharp;
  ASSERT_TRUE(sharp.load(file, "PNG"));
  const QImage plain = GrabCardForSharpness();

  // The same logical card, at twice the pixels each way.
  ASSERT_EQ(plain.size(), QSize(235, 359));
  ASSERT_EQ(sharp.size(), QSize(470, 718));
  EXPECT_EQ(plain.text("kept"), "190x140");
  EXPECT_EQ(sharp.text("kept"), "380x280");

  auto scaled = [](QRect r, int f) { return QRect(r.topLeft() * f, r.size() * f); };
  // Checks of one device pixel survive only where the picture is kept and
  // drawn at the screen's resolution.
  const QRect picture(23, 41, 190, 140);
  EXPECT_GT(EdgeShare(sharp, scaled(picture, 2)), 0.9);
  EXPECT_LT(EdgeShare(plain, picture), 0.1);
  // Text: glyph edges drawn at the device resolution are as sharp as at
  // scale 1, so there are about twice as many per logical pixel (an enlarged
  // scale-1 drawing would soften them instead).
  for (const QRect text : {QRect(20, 189, 200, 14), QRect(36, 220, 170, 90)}) {
    const double one = EdgeShare(plain, text);
    const double two = EdgeShare(sharp, scaled(text, 2)) * 4;
    EXPECT_GT(one, 0.01);
    EXPECT_GT(two, 1.5 * one);
  }
}

}  // namespace
}  // namespace cb::platform
