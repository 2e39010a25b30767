/*
 * Compares BoxedText with Qt drawing the whole text directly: each case is painted both ways onto
 * white canvases, and the images must match pixel for pixel. Huge texts check that only a bounded
 * prefix is laid out, while the lines that show stay those of a shorter text. WholeCharacterCut is
 * checked at every position of a string that holds one surrogate pair.
 */
#include "platform/ui/boxed_text.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "platform/ui/fonts.h"
#include "platform/ui/qt_text.h"

namespace cb::platform {
namespace {

QImage Canvas(const QSize& size) {
  QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::white);
  return canvas;
}

// The reference drawing: the whole text painted with QPainter::drawText into
// the box. The kept lines must look exactly the same.
QImage DrawnWhole(const QString& text, const QFont& font, const QRect& box, bool title) {
  // The canvas is 40 pixels larger each way and the box sits at (20, 20), so ink drawn outside the
  // box makes the two images differ.
  QImage canvas = Canvas(box.size() + QSize(40, 40));
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setClipRect(box);
  const QFontMetrics metrics(font);
  if (title) {
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop,
                     metrics.elidedText(text, Qt::ElideRight, box.width()));
    return canvas;
  }
  QRect area = box;
  // Mirrors Block's centring on a box lower than one line: for a box at y 20 of height 14 and a
  // 19-pixel line, center().y() is 26 and the area starts at 17, three pixels above the box,
  // matching Block's top offset of (14 - 1) / 2 - 19 / 2 = -3.
  if (metrics.height() > box.height()) {
    area.setTop(box.center().y() - metrics.height() / 2);
    area.setHeight(metrics.height());
  }
  QTextOption option(Qt::AlignLeft | Qt::AlignTop);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QString plain = text;
  plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  painter.drawText(area, plain, option);
  return canvas;
}

QImage DrawnKept(const BoxedText& lines, const QRect& box) {
  QImage canvas = Canvas(box.size() + QSize(40, 40));
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // No font is set: the kept layout carries its own.
  lines.draw(painter, box.topLeft());
  return canvas;
}

TEST(BoxedTextTest, KeptLinesLookAsTheWholeTextDrawnIntoTheBox) {
  const QFont font = MakeFont(DefaultFace(), 13);
  const QRect description(20, 20, 170, 90);
  const QRect name(20, 20, 200, 14);
  // The title box is exactly one line high.
  const QRect title(20, 20, 116, QFontMetrics(font).height());
  const QString han = QString::fromUtf8("对所有敌人造成2点伤害。冻结一个敌人。获得潜行直到你的下个回合。");
  struct Case {
    const char* what;
    QString text;
    QRect box;
    bool title;
  } const cases[] = {
      {"short", "Deal 2 damage to all enemies.", description, false},
      {"words wrap", QString("Deal two damage to all enemies, then freeze them. ").repeated(6),
       description, false},
      {"a word wider than the box", QString(60, u'W') + " tail", description, false},
      {"han wraps anywhere", han.repeated(3), description, false},
      {"CR LF, LF, a lone CR", "one\r\ntwo\nthree\rfour\r\n\r\nsix", description, false},
      {"tabs", "a\tb\tc\td", description, false},
      {"name centred on its low box", QString::fromUtf8("亡灵法师 Raise Dead"), name, false},
      {"long name", QString::fromUtf8("很长的名字").repeated(20), name, false},
      {"title", QString::fromUtf8("月之女祭司"), title, true},
      {"long title", "Necromancer of the far northern wastes", title, true},
      {"title with a line break", "first\nsecond", title, true},
      // Every "\r\n" before the first cut is one break fewer in the laid-out
      // text: the line that reaches the cut must still be laid out whole.
      {"many CR LF before the cut",
       QString("\r\n").repeated(250) + QString("Deal two damage to all enemies. ").repeated(8),
       QRect(20, 20, 170, 250 * QFontMetrics(font).height() + QFontMetrics(font).height() / 2),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto lines = c.title ? BoxedText::Title(c.text, font, c.box.size())
                               : BoxedText::Block(c.text, font, c.box.size());
    const QImage kept = DrawnKept(*lines, c.box);
    // Guards against both drawings being empty, which would also compare equal.
    EXPECT_NE(kept, Canvas(kept.size()));  // something is drawn
    EXPECT_EQ(kept, DrawnWhole(c.text, font, c.box, c.title));
  }
}

TEST(BoxedTextTest, HugeTextsAreLaidOutOnlyAsFarAsTheBoxShows) {
  const QFont font = MakeFont(DefaultFace(), 13);
  const QString words = QString("Deal 2 damage to all enemies. ").repeated(100'000);  // 3 MB
  const QString han = QString::fromUtf8("冻结一个敌人。").repeated(400'000);
  const QString breaks = QString("\r\n").repeated(1'000'000);
  for (const QString* text : {&words, &han, &breaks}) {
    const auto block = BoxedText::Block(*text, font, QSize(170, 90));
    EXPECT_GT(block->lineCount(), 1);
    // Prefixes double from 512, so a result below 4096 means the 2048-unit prefix at most was laid
    // out.
    EXPECT_LT(block->laidOutLength(), 4096);
    const auto title = BoxedText::Title(*text, font, QSize(116, 19));
    EXPECT_EQ(title->lineCount(), 1);
    // The title is cut at max(64, 2 × 116) = 232 units plus an ellipsis, so it stays below 512.
    EXPECT_LT(title->laidOutLength(), 512);
  }
  // The lines that show are those of the whole text.
  const QString shortText = words.left(2000);
  EXPECT_EQ(DrawnKept(*BoxedText::Block(words, font, QSize(170, 90)), QRect(0, 0, 170, 90)),
            DrawnKept(*BoxedText::Block(shortText, font, QSize(170, 90)), QRect(0, 0, 170, 90)));
}

TEST(WholeCharacterCutTest, NeverPartsASurrogatePair) {
  // "a", U+1F600 as a pair, "b": units a, high, low, b.
  const QString text = QString::fromUtf8("a\xF0\x9F\x98\x80" "b");
  ASSERT_EQ(text.size(), 4);
  struct Case {
    qsizetype length;
    qsizetype cut;
  };
  // A length of 2 falls between the high and low halves of the pair and backs off to 1; lengths at
  // or past the end come back as they are.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 4}, {5, 5}};
  for (const Case& c : cases) EXPECT_EQ(WholeCharacterCut(text, c.length), c.cut) << c.length;
  // A pair at the very start: the cut inside it keeps nothing.
  EXPECT_EQ(WholeCharacterCut(QString::fromUtf8("\xF0\x9F\x98\x80"), 1), 0);
}

}  // namespace
}  // namespace cb::platform
