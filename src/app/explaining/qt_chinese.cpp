#include "app/explaining/qt_chinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace cb {

QString QtChinese::Folder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

// Every word of the program's own is Chinese: Qt's words follow them, not
// the locale, so that one window never mixes two languages.
QtChinese::QtChinese() {
  const QString folder = Folder();
  if (base_.load(QStringLiteral("qtbase_zh_CN"), folder)) loaded_ = QCoreApplication::installTranslator(&base_);
  // qt_zh_CN gathers the modules' files; its own part adds little beyond
  // qtbase, but it is what Qt documents to load.
  if (all_.load(QStringLiteral("qt_zh_CN"), folder)) QCoreApplication::installTranslator(&all_);
}

QtChinese::~QtChinese() {
  QCoreApplication::removeTranslator(&all_);
  QCoreApplication::removeTranslator(&base_);
}

}  // namespace cb
