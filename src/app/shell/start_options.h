// What the browser starts with: the data folder and the translation service,
// from the command line, the environment, what the user chose in the window
// before, or the built-in defaults, in that order.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "app/settings/service_address.h"
#include "files/data_folder.h"
#include "base/types.h"

namespace cb {

// The environment variable naming the translation service.
inline constexpr const char* kServiceUrlVariable = "CARD_BROWSER_TRANSLATION_URL";

// What the command line asked for.
struct CommandLine {
  std::optional<QString> dataFolder;
  std::optional<QString> serviceUrl;
};

// The command line read: either a request to start, or an exit with the
// status and the text for standard output or standard error.
struct CommandLineOutcome {
  std::optional<int> exitStatus;  // set: do not start
  QString out;
  QString err;
  CommandLine request;
};

// Reads `card-browser [--translation-url URL] [FOLDER]` (arguments[0] is the
// program). --help and --version print and exit 0; an unknown option, more
// than one folder, a folder that does not exist or is not a folder, or a
// malformed address give one line naming what is wrong and the usage line on
// standard error, exit 2. The address is taken without spaces around it.
// Needs no application object; Qt's own words in a refusal come in the
// language of the translators installed, if any.
CommandLineOutcome ReadCommandLine(const QStringList& arguments);

// What the user chose in the window before (settings).
struct Remembered {
  std::optional<QString> dataFolder;
  std::optional<QString> serviceUrl;
};

struct StartSources {
  CommandLine commandLine;
  std::optional<QString> environmentUrl;  // empty values count as unset
  Remembered remembered;
  Text runDirectory;
  Text builtInUrl;
};

struct StartChoice {
  DataPaths data;
  Text serviceUrl;
  ServiceSource serviceSource = ServiceSource::BuiltIn;
  // One line for standard error saying that the environment's address is
  // malformed and passed over; empty when it is not.
  QString warning;
};

// Command line, then environment (the service only), then remembered, then
// built-in: the data beside the program and the build's address. A
// remembered folder that has gone, or a remembered or environment address
// that is malformed, is passed over; a malformed environment address is
// named in the warning. Addresses are taken without spaces around them.
StartChoice ChooseStart(const StartSources& sources);

}  // namespace cb
