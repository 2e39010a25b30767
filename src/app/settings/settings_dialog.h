// The settings dialog: the translation service's address, checked as the
// command line checks it, with the address in force and where it came from,
// and a button that asks the service once and says in words what came back
// (or why nothing did, and what was received); whether the service's
// certificate is checked; whether translations received are remembered, and
// a button that forgets them.
#pragma once

#include <QDialog>
#include <utility>

#include "app/work/background_work.h"
#include "app/cards/translation_memory.h"
#include "app/settings/service_address.h"
#include "base/types.h"
#include "translate/translate.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace cb {

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // The service in force: its address, where the address came from, and
  // how requests are made (a check asks with them, the certificate check
  // as ticked).
  struct Service {
    // An address alone is built in and asked with the default options.
    Service(Text address = {}, ServiceSource from = ServiceSource::BuiltIn,
            TranslationRequestOptions options = {})
        : url(std::move(address)), source(from), request(std::move(options)) {}
    Text url;
    ServiceSource source;
    TranslationRequestOptions request;
  };

  // Without a memory there is nothing to remember translations in, and the
  // dialog offers neither the choice nor the button.
  SettingsDialog(QWidget& parent, BackgroundWork& work, Service service,
                 TranslationMemory* memory = nullptr);

  // The address as accepted (936).
  Text serviceUrl() const;
  // Whether the service's certificate is to be checked, as ticked.
  bool verifiesCertificates() const;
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
  Service service_;
  QLineEdit* url_;
  QLabel* inForce_;
  QCheckBox* verify_;
  QPushButton* check_;
  QLabel* status_;
  TranslationMemory* memory_;
  QCheckBox* remember_ = nullptr;
  QPushButton* forget_ = nullptr;
  QCheckBox* watch_ = nullptr;
  std::uint64_t checks_ = 0;
};

}  // namespace cb
