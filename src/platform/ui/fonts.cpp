/*
 * Builds the family list and the fonts every text uses: the requested face first, then fixed CJK
 * fallbacks.
 */
#include "platform/ui/fonts.h"

namespace cb::platform {

QStringList FontFamilies(const QString& face) {
  QStringList families;
  if (!face.isEmpty()) families << face;
  families << QStringLiteral("Noto Serif CJK SC") << QStringLiteral("Noto Sans CJK SC")
           << QStringLiteral("WenQuanYi Micro Hei") << QStringLiteral("AR PL UMing CN");
  // A requested face equal to a fallback keeps only its first place.
  families.removeDuplicates();
  return families;
}

QFont MakeFont(const QString& face, int pixelSize) {
  QFont font;
  font.setFamilies(FontFamilies(face));
  // Zero or a negative size leaves the font's default size.
  if (pixelSize > 0) font.setPixelSize(pixelSize);
  return font;
}

QString DefaultFace() { return QString::fromUtf8("宋体"); }

}  // namespace cb::platform
