// Fonts: a requested face with explicit fallbacks, so that Chinese renders
// with the same glyphs whatever the locale and fontconfig's own choice.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <thread>

namespace cb::platform {

// The requested face first, then the CJK faces to fall back on, "Noto Serif
// CJK SC" leading them.
QStringList FontFamilies(const QString& face);

// A font of that face at the given pixel size (below 1 keeps Qt's default).
QFont MakeFont(const QString& face, int pixelSize);

// The face every text of the program asks for: "宋体".
QString DefaultFace();

// Makes the program's fonts ready on a helper thread while the window's
// thread builds the window: the font database, the faces and fallbacks the
// texts use and their files are loaded there, so that the window's first
// texts find them at hand. Made after the application object and gone (it
// waits for the helper) before it.
class FontWarmUp {
 public:
  FontWarmUp();
  ~FontWarmUp();
  FontWarmUp(const FontWarmUp&) = delete;
  FontWarmUp& operator=(const FontWarmUp&) = delete;

 private:
  std::thread helper_;
};

}  // namespace cb::platform
