// Fonts: a requested face with explicit fallbacks, so that Chinese renders
// with the same glyphs whatever the locale and fontconfig's own choice.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace cb::platform {

// The requested face first, then the CJK faces to fall back on, "Noto Serif
// CJK SC" leading them.
QStringList FontFamilies(const QString& face);

// A font of that face at the given pixel size (below 1 keeps Qt's default).
QFont MakeFont(const QString& face, int pixelSize);

// The face every text of the program asks for: "宋体".
QString DefaultFace();

}  // namespace cb::platform
