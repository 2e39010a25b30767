#include "app/explaining/qt_chinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace cb {

QString QtChinese::Folder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

// Every word of the program's own is Chinese: Qt's words follow them, not
// the locale, so that one window never mixes two languages.
QtChinese::QtChinese() {
  const QString folder = Folder();
  // qtbase holds every word the widgets, dialogs and the command-line parser
  // use; qt_zh_CN would only load it a second time beside modules the
  // program does not have, at every start.
  if (base_.load(QStringLiteral("qtbase_zh_CN"), folder)) loaded_ = QCoreApplication::installTranslator(&base_);
}

QtChinese::~QtChinese() {
  QCoreApplication::removeTranslator(&base_);
}

}  // namespace cb
