#include "platform/ui/fonts.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QTextLayout>
#include <system_error>

namespace cb::platform {

QStringList FontFamilies(const QString& face) {
  QStringList families;
  if (!face.isEmpty()) families << face;
  families << QStringLiteral("Noto Serif CJK SC") << QStringLiteral("Noto Sans CJK SC")
           << QStringLiteral("WenQuanYi Micro Hei") << QStringLiteral("AR PL UMing CN");
  families.removeDuplicates();
  return families;
}

QFont MakeFont(const QString& face, int pixelSize) {
  QFont font;
  font.setFamilies(FontFamilies(face));
  if (pixelSize > 0) font.setPixelSize(pixelSize);
  return font;
}

QString DefaultFace() { return QString::fromUtf8("宋体"); }

namespace {

// Lays out Latin and Chinese text in the font, which loads its faces and
// the fallback the Chinese characters need.
void LayOutSample(const QFont& font) {
  QTextLayout layout(QString::fromUtf8("Card 卡牌名称 剑圣 描述"), font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QFontMetrics(font).height();
}

}  // namespace

FontWarmUp::FontWarmUp() {
  try {
    helper_ = std::thread([font = QGuiApplication::font()] {
      LayOutSample(font);
      LayOutSample(MakeFont(DefaultFace(), 13));
    });
  } catch (const std::system_error&) {
    // No helper: the window's thread loads the fonts when it first needs them.
  }
}

FontWarmUp::~FontWarmUp() {
  if (helper_.joinable()) helper_.join();
}

}  // namespace cb::platform
