#include "app/start_up.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/browser.h"
#include "app/explaining/qt_chinese.h"
#include "app/shell/browser_state.h"
#include "app/shell/start_options.h"
#include "files/run_directory.h"
#include "keep/po_command.h"
#include "keep/undo_journal.h"
#include "platform/sys/process.h"
#include "platform/ui/error_box.h"
#include "platform/ui/fonts.h"
#include "platform/ui/gui_gate.h"
#include "platform/ui/qt_text.h"
#include "text/fatal.h"
#include "translate/translation_url.h"

namespace cb {
namespace {

// How long the end of the program waits for background work: decodes end
// within it; a request held up by a silent service is not waited for.
constexpr std::chrono::milliseconds kExitWait{300};

const QString kDataFolderKey = QStringLiteral("dataFolder");
const QString kServiceKey = QStringLiteral("translationUrl");
const QString kRememberKey = QStringLiteral("rememberTranslations");
const QString kWatchDataKey = QStringLiteral("watchData");
const QString kVerifyKey = QStringLiteral("verifyCertificates");
const QString kSearchHistoryKey = QStringLiteral("search/history");

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

std::optional<QString> Setting(const QSettings& settings, const QString& key) {
  const QString value = settings.value(key).toString();
  if (value.isEmpty()) return std::nullopt;
  return value;
}

// The user's own settings file: <configuration folder>/card-browser/card-browser.conf.
#define CB_USER_SETTINGS(name)                                                           \
  QSettings name(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("card-browser"), \
                 QStringLiteral("card-browser"))

void Print(std::FILE* stream, const QString& text) {
  if (!text.isEmpty()) std::fputs(text.toLocal8Bit().constData(), stream);
}

QStringList Arguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(QString::fromLocal8Bit(argv[i]));
  return arguments;
}

}  // namespace

bool HasDisplay() {
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

void PresentFatalStop(const Text& caption, const Text& message) {
  platform::ShowErrorBox(platform::ToQString(caption), platform::ToQString(message));
}


int RunCardBrowser(int argc, char** argv) {
  // The PO exchange runs instead of the window, without a display.
  const std::vector<std::string> rest(argv + std::min(argc, 1), argv + argc);
  if (IsPoCommand(rest)) {
    InitRunDirectory();
    const Text run = RunDirectory();
    return RunPoCommand(
        rest,
        [&](const Text& folder) -> std::optional<Text> {
          if (folder.empty()) return DataBeside(run).configuration;
          const std::optional<DataPaths> data = DataOfFolder(folder, run);
          if (!data) return std::nullopt;
          return data->configuration;
        },
        DefaultUndoFolder(), std::cout, std::cerr);
  }
  // The command line is read before anything else, so --help works without
  // a display.
  CommandLineOutcome commandLine = ReadCommandLine(Arguments(argc, argv));
  if (commandLine.exitStatus && *commandLine.exitStatus != 0) {
    // Only a refused line can carry Qt's own words; they come in Chinese
    // too. An application object just for them would cost every start.
    QCoreApplication reading(argc, argv);
    const QtChinese chinese;
    commandLine = ReadCommandLine(Arguments(argc, argv));
  }
  Print(stdout, commandLine.out);
  Print(stderr, commandLine.err);
  if (commandLine.exitStatus) return *commandLine.exitStatus;

  // Qt would abort without a display; say so plainly instead.
  if (!HasDisplay()) {
    std::fputs("card-browser: no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset)\n",
               stderr);
    return 1;
  }
  InitRunDirectory();
  RegisterExitRoutine(ReleaseAtExit);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("card-browser"));
  QApplication::setFont(platform::MakeFont(platform::DefaultFace(), 0));
  const QtChinese chinese;
  SetFatalPresenter(PresentFatalStop);

  CB_USER_SETTINGS(settings);
  StartSources sources;
  sources.commandLine = commandLine.request;
  if (const char* url = std::getenv(kServiceUrlVariable)) sources.environmentUrl = QString::fromLocal8Bit(url);
  sources.remembered = {Setting(settings, kDataFolderKey), Setting(settings, kServiceKey)};
  sources.runDirectory = RunDirectory();
  sources.builtInUrl = TranslationUrl();
  const StartChoice choice = ChooseStart(sources);
  Print(stderr, choice.warning);
  TranslationRequestOptions requests;
  requests.certificateCheck.verify = settings.value(kVerifyKey, false).toBool();

  // Only what the user chooses in the window is remembered.
  Browser::Options options{
      .runDirectory = RunDirectory(),
      .data = choice.data,
      .serviceUrl = choice.serviceUrl,
      .serviceSource = choice.serviceSource,
      .requestOptions = requests,
      .cacheFolder = QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                         .toStdString(),
      .rememberTranslations = settings.value(kRememberKey, false).toBool(),
      .dataFolderChosen =
          [](const Text& folder) {
            CB_USER_SETTINGS(remembered);
            remembered.setValue(kDataFolderKey, platform::ToQString(folder));
          },
      .serviceChosen =
          [](const Text& url) {
            CB_USER_SETTINGS(remembered);
            remembered.setValue(kServiceKey, platform::ToQString(url));
          },
      .rememberTranslationsChosen =
          [](bool remember) {
            CB_USER_SETTINGS(remembered);
            remembered.setValue(kRememberKey, remember);
          },
      .verifyCertificatesChosen =
          [](bool verify) {
            CB_USER_SETTINGS(remembered);
            remembered.setValue(kVerifyKey, verify);
          },
      .watchData = settings.value(kWatchDataKey, true).toBool(),
      .watchDataChosen =
          [](bool watch) {
            CB_USER_SETTINGS(remembered);
            remembered.setValue(kWatchDataKey, watch);
          },
      .searchHistory = settings.value(kSearchHistoryKey).toStringList(),
      .searchHistoryChanged =
          [](const QStringList& past) {
            CB_USER_SETTINGS(remembered);
            remembered.setValue(kSearchHistoryKey, past);
          },
  };
  auto* browser = new Browser(std::move(options));
  platform::OpenGuiGate(&browser->window());
  browser->RaiseCreationEvents();
  browser->ShowInPlacement();
  const int status = app.exec();

  // Workers still running find the gate closed and their posts dropped.
  platform::CloseGuiGate();
  SetFatalPresenter(nullptr);
  if (!browser->StopWork(kExitWait)) {
    // Background work still running (a request perhaps held up for a
    // minute) would meet the widgets' and statics' destructors: end without
    // waiting for it.
    ReleaseAtExit();
    platform::ExitProcessNow(status);
  }
  delete browser;
  return status;
}

}  // namespace cb
