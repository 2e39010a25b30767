// The settings dialog: the translation service's address, checked as the
// command line checks it, and a button that asks the service once and says
// in words whether a translation came back.
#pragma once

#include <QDialog>

#include "app/background_work.h"
#include "base/types.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace cb {

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  SettingsDialog(QWidget& parent, BackgroundWork& work, const Text& serviceUrl);

  // The address as accepted (936).
  Text serviceUrl() const;
  // What the check said last (empty before any check).
  QString checkResult() const;

  QLineEdit* urlField() const { return url_; }
  QPushButton* checkButton() const { return check_; }

 signals:
  // A check finished; its words are in checkResult().
  void checked();

 public slots:
  void accept() override;

 private:
  void Check();
  // The address typed, or nothing (with the reason shown) when malformed.
  bool Valid();

  BackgroundWork& work_;
  QLineEdit* url_;
  QPushButton* check_;
  QLabel* status_;
  std::uint64_t checks_ = 0;
};

}  // namespace cb
