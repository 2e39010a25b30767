/*
 * Tests for the card panel: the byte layout MakeFontBlock builds, the geometry and fonts
 * SetUpCardTemplate gives, what the start-up fill and a reload show, and how superseding and
 * closing end reloads. Each fixture test writes role folders and card files through the
 * BrowserTest helpers, then creates the window. Reload tests click a role row and call
 * WaitForReloads before checking the list, since reloads run on their own threads.
 */
#include "app/card_panel.h"

#include <QTest>

#include "app/browser_state.h"
#include "platform/codepage/codepage.h"
#include "platform/ui/element_template.h"
#include "platform/ui/gui_gate.h"
#include "platform/ui/qt_text.h"
#include "testing/browser_test_support.h"

namespace cb::apptest {
namespace {

// The fourth value -657931 is 0xFFF5F5F5 in two's complement, so its little-endian bytes at 76 are
// F5 F5 F5 FF; 13 gives 0D 00 00 00 at 64.
TEST(MakeFontBlockTest, FaceAsUtf16ThenTheFiveValuesLittleEndian) {
  const Bytes block = MakeFontBlock(LocalText("宋体"), 13, 0, 0, -657931, 5);
  ASSERT_EQ(block.size(), 84u);
  const std::string expectedFace("\x8B\x5B\x53\x4F\0\0", 6);  // U+5B8B U+4F53, terminator
  EXPECT_EQ(block.view().substr(0, 6), expectedFace);
  EXPECT_EQ(block.view().substr(6, 58), std::string(58, '\0'));
  EXPECT_EQ(block.view().substr(64, 4), std::string("\x0D\0\0\0", 4));
  EXPECT_EQ(block.view().substr(76, 4), std::string("\xF5\xF5\xF5\xFF", 4));
  EXPECT_EQ(block.view().substr(80, 4), std::string("\x05\0\0\0", 4));

  // A face too long for the field keeps 31 units and its terminator.
  const Bytes longFace = MakeFontBlock(Text(std::string(40, 'A')), 1, 2, 3, 4, 5);
  ASSERT_EQ(longFace.size(), 84u);
  // Each 'A' becomes the unit 0x41 0x00, and 62 bytes hold 31 units. Offset 60 is the low byte of
  // unit 30, bytes 62 and 63 stay zero as the terminator, and the first value starts at 64.
  EXPECT_EQ(longFace.at(60), 'A');
  EXPECT_EQ(longFace.at(62), 0);
  EXPECT_EQ(longFace.at(63), 0);
  EXPECT_EQ(longFace.at(64), 1);
  // An empty face leaves the face field zero, and zero values leave the rest zero.
  EXPECT_EQ(MakeFontBlock(Text(), 0, 0, 0, 0, 0), Bytes(std::string(84, '\0')));
}

class CardPanelTest : public BrowserTest {
 protected:
  // The frame is written at the frame element's own box size, so a fitted frame can be checked
  // against 235x359.
  void MakeFrame() { WriteFile(temp.path() / std::filesystem::u8path("1级图标.jpg"), JpegOf(Qt::darkYellow, 235, 359)); }

  QString Element(int item, int element) const {
    const platform::IconItem* it = window->cardList()->item(item);
    if (!it || it->elements.size() <= static_cast<std::size_t>(element)) return "<none>";
    return it->elements[static_cast<std::size_t>(element)].text;
  }

  // Clicks the row's centre so the selection goes through the role list's own mouse handling, not
  // a direct change of CurrentRole.
  void ClickRole(int index) {
    const QPoint at =
        window->roleList()->visualRect(window->roleList()->model()->index(index, 0)).center();
    QTest::mouseClick(window->roleList()->viewport(), Qt::LeftButton, {}, at);
  }

  // Waits until the window is exposed so later clicks land on a visible viewport.
  MainWindow& CreateShown() {
    MainWindow& w = Create();
    w.showInPlacement();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    return w;
  }
};

TEST_F(CardPanelTest, TemplateGeometryAndFonts) {
  MakeStoredCards(MakeRole("Alpha"), "a");
  Create();
  ASSERT_EQ(CardTemplate, platform::ControlGetBindControl(window->cardList()));
  const auto& e = CardTemplate->elements();
  ASSERT_EQ(e.size(), 4u);
  using Kind = platform::ElementLayout::Kind;
  EXPECT_EQ(e[0].kind, Kind::Image);
  EXPECT_EQ(e[0].rect, QRect(23, 41, 190, 140));
  EXPECT_EQ(e[1].kind, Kind::Image);
  EXPECT_EQ(e[1].rect, QRect(0, 0, 235, 359));
  EXPECT_EQ(e[2].kind, Kind::Text);
  EXPECT_EQ(e[2].rect, QRect(20, 189, 200, 14));
  EXPECT_EQ(e[3].rect, QRect(36, 220, 170, 90));
  EXPECT_EQ(e[3].font.pixelSize(), 13);
  EXPECT_EQ(e[3].font.families().value(0), QString::fromUtf8("宋体"));
  // Items take the frame element's box as their size.
  EXPECT_EQ(CardTemplate->itemSize(), QSize(235, 359));
}

TEST_F(CardPanelTest, StartupFillShowsPicturesNamesAndStoredTranslations) {
  MakeFrame();
  const auto role = MakeRole("剑圣");
  MakeStoredCards(role, "卡");
  const std::string zh = LocalText("中文").bytes();
  MakeCard(role, 2, "开头", "#FUGE#" + zh);                   // two pieces, first empty
  MakeCard(role, 3, "结尾", "English#FUGE#" + zh + "#FUGE#");  // two pieces
  MakeCard(role, 4, "空", "English#FUGE##FUGE#");             // two pieces, second empty
  // Card 5 loses its picture file, so item 4 (item = number - 1) must show no card picture while
  // still getting its frame.
  std::filesystem::remove(role / std::filesystem::u8path("卡牌5.jpg"));
  Create();

  ASSERT_EQ(window->cardList()->itemCount(), 16);
  for (int i = 0; i < 16; ++i) {
    const platform::IconItem* item = window->cardList()->item(i);
    ASSERT_EQ(item->elements.size(), 4u) << i;
    EXPECT_EQ(item->elements[0].picture != nullptr, i != 4) << "card picture of item " << i;
    ASSERT_TRUE(item->elements[1].picture) << "frame of item " << i;
    EXPECT_EQ(item->elements[1].picture->size(), QSize(235, 359));
    // The name carries the name colour from kNameColour; the description is set with none.
    EXPECT_EQ(item->elements[2].colour, std::optional<QRgb>(0xFFF5F5F5u));
    EXPECT_FALSE(item->elements[3].colour);
  }
  EXPECT_EQ(Element(0, 2), QString::fromUtf8("卡1"));
  EXPECT_EQ(Element(9, 2), QString::fromUtf8("卡10")) << "card 10 from 卡牌10, no leading zero";
  EXPECT_EQ(Element(15, 3), QString::fromUtf8("抽牌16"));
  EXPECT_EQ(Element(1, 3), QString::fromUtf8("中文"));
  EXPECT_EQ(Element(2, 3), QString::fromUtf8("中文"));
  // An empty second piece shows as empty text, not the whole description.
  EXPECT_EQ(Element(3, 3), QString());
}

TEST_F(CardPanelTest, ReloadShowsTheSelectedRolesCards) {
  MakeFrame();
  MakeStoredCards(MakeRole("Alpha"), "alpha");
  const auto bravo = MakeRole("Bravo");
  MakeStoredCards(bravo, "bravo");
  // Untranslated descriptions: shown as they are, then replaced by whatever
  // the translation gives (nothing reaches the service from a test).
  MakeCard(bravo, 7, "seven", "Deal 3 damage.#FUGE#");
  MakeCard(bravo, 8, "eight", "a#FUGE#b#FUGE#c");
  CreateShown();
  // The role list's order is not assumed; Bravo's row is found by its title.
  const int bravoIndex = platform::GetItemTitle_IcoListboxEx(window->roleList(), 0) == Text("Bravo") ? 0 : 1;
  ClickRole(bravoIndex);
  EXPECT_EQ(CurrentRole, Text("Bravo"));
  WaitForReloads();
  ASSERT_EQ(window->cardList()->itemCount(), 16);
  EXPECT_EQ(Element(0, 2), "bravo1");
  EXPECT_EQ(Element(15, 2), "bravo16");
  EXPECT_EQ(Element(15, 3), QString::fromUtf8("抽牌16"));
  EXPECT_EQ(Element(6, 2), "seven");
  ASSERT_TRUE(window->cardList()->item(6)->elements[0].picture);
}

TEST_F(CardPanelTest, ReloadFillsEveryCardFirstThenTranslatesInCardOrder) {
  MakeFrame();
  MakeStoredCards(MakeRole("Alpha"), "alpha");
  const auto bravo = MakeRole("Bravo");
  MakeStoredCards(bravo, "bravo");
  for (int n : {3, 9, 14}) MakeCard(bravo, n, "pending", "English " + std::to_string(n));
  CreateShown();

  // Every change of a description, in the order the list received them.
  std::vector<std::pair<int, QString>> changes;
  std::vector<QString> last(16, "<none>");
  QObject::connect(window->cardList()->model(), &QAbstractItemModel::dataChanged,
                   window.get(), [&](const QModelIndex& index) {
                     const int row = index.row();
                     const QString now = Element(row, 3);
                     if (row < 16 && now != last[static_cast<std::size_t>(row)]) {
                       last[static_cast<std::size_t>(row)] = now;
                       changes.emplace_back(row, now);
                     }
                   });
  const int bravoIndex =
      platform::GetItemTitle_IcoListboxEx(window->roleList(), 0) == Text("Bravo") ? 0 : 1;
  ClickRole(bravoIndex);
  WaitForReloads();

  // The first sixteen changes set each card's description once, in card
  // order, pending ones untranslated; then the pending ones are replaced in
  // card order by what the translation gave.
  ASSERT_EQ(changes.size(), 16u + 3u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(changes[static_cast<std::size_t>(i)].first, i);
    if (i == 2 || i == 8 || i == 13) {
      EXPECT_EQ(changes[static_cast<std::size_t>(i)].second, QString("English %1").arg(i + 1));
    }
  }
  // Items 2, 8 and 13 are cards 3, 9 and 14, replaced in card order.
  EXPECT_EQ(changes[16].first, 2);
  EXPECT_EQ(changes[17].first, 8);
  EXPECT_EQ(changes[18].first, 13);
}

TEST_F(CardPanelTest, TheLastSelectionWinsOverEarlierReloads) {
  MakeFrame();
  for (const char* role : {"Alpha", "Bravo", "Charlie"}) MakeStoredCards(MakeRole(role), role);
  CreateShown();
  // Clicks go to rows 0, 1, 2 and so on; the tenth click (round 9) lands on row 9 % 3 = 0, so only
  // that run may fill the list.
  for (int round = 0; round < 10; ++round) ClickRole(round % 3);
  const Text last = platform::GetItemTitle_IcoListboxEx(window->roleList(), 9 % 3);
  EXPECT_EQ(CurrentRole, last);
  WaitForReloads();
  ASSERT_EQ(window->cardList()->itemCount(), 16);
  // Each name is the role's title, converted from code page 936, followed by the card number.
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(platform::FromQString(Element(i, 2)),
              LocalText(platform::Cp936ToUtf8(last.view()) + std::to_string(i + 1)))
        << i;
}

TEST_F(CardPanelTest, ClosingWhileReloadsRunNeitherCrashesNorHangs) {
  MakeFrame();
  for (const char* role : {"Alpha", "Bravo"}) MakeStoredCards(MakeRole(role), role);
  CreateShown();
  for (int round = 0; round < 8; ++round) ClickRole(round % 2);
  // The program's closing order: gate closed, then the widgets destroyed.
  platform::CloseGuiGate();
  window.reset();
  // A hand-over already running on the window's thread sees no CardTemplate and changes nothing.
  CardTemplate = nullptr;
  WaitForReloads();
  // No reload thread is still counted as running once they have all ended.
  EXPECT_EQ(RunningReloads.load(), 0);
}

}  // namespace
}  // namespace cb::apptest
