// Qt's own words in Chinese: the program speaks Chinese only, so the texts
// Qt itself supplies (standard buttons and dialogs, the file chooser, the
// command-line parser's messages) come in Chinese as well, whatever the
// system's locale. Taken from Qt's translations (qt6-translations-l10n).
#pragma once

#include <QString>
#include <QTranslator>

namespace cb {

// Installs qtbase_zh_CN from Qt's translations folder into the running QCoreApplication for its own lifetime; removed
// again when destroyed. Make it after the application object, destroy it
// before. Without the translation files Qt speaks English.
class QtChinese {
 public:
  QtChinese();
  ~QtChinese();
  QtChinese(const QtChinese&) = delete;
  QtChinese& operator=(const QtChinese&) = delete;

  // Whether Qt's Chinese was found and installed.
  bool loaded() const { return loaded_; }

  // The folder the translations are read from.
  static QString Folder();

 private:
  QTranslator base_;
  bool loaded_ = false;
};

}  // namespace cb
