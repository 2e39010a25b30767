// The settings dialog: the translation service's address, checked as the
// command line checks it, and a button that asks the service once and says
// in words whether a translation came back; whether translations received
// are remembered, and a button that forgets them.
#pragma once

#include <QDialog>

#include "app/work/background_work.h"
#include "app/cards/translation_memory.h"
#include "base/types.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace cb {

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // Without a memory there is nothing to remember translations in, and the
  // dialog offers neither the choice nor the button.
  SettingsDialog(QWidget& parent, BackgroundWork& work, const Text& serviceUrl,
                 TranslationMemory* memory = nullptr);

  // The address as accepted (936).
  Text serviceUrl() const;
  // Whether translations are to be remembered, as ticked.
  bool remembersTranslations() const;
  // Whether changes to the data set made elsewhere show at once, as ticked.
  bool watchesData() const;
  void setWatchesData(bool on);

 signals:
  // A check finished; its words are shown under the address.
  void checked();
  // The remembered translations were forgotten.
  void forgotten();

 public slots:
  void accept() override;

 private:
  void Check();
  void Forget();
  // The address typed, or nothing (with the reason shown) when malformed.
  bool Valid();

  BackgroundWork& work_;
  QLineEdit* url_;
  QPushButton* check_;
  QLabel* status_;
  TranslationMemory* memory_;
  QCheckBox* remember_ = nullptr;
  QPushButton* forget_ = nullptr;
  QCheckBox* watch_ = nullptr;
  std::uint64_t checks_ = 0;
};

}  // namespace cb
