/*
 * Tests the start-up options against a real temporary folder tree. They cover four things: what
 * ReadCommandLine returns for each argument list; the order ChooseStart uses across the command
 * line, the environment, remembered settings and built-in values; that the command line and
 * ChooseStart agree on every shared service-address case; and how DataOfFolder maps a folder to
 * its configuration folder and frame picture. Each test walks a table of cases and compares the
 * whole outcome, with a trace naming the case that failed.
 */
#include "app/shell/start_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/settings/service_address_cases.h"
#include "base/concat.h"
#include "platform/ui/qt_text.h"
#include "testing/temp_folder.h"
#include "text/local.h"

namespace cb {
namespace {

namespace fs = std::filesystem;

class StartOptionsTest : public testing::Test {
 protected:
  // Each test gets a fresh tree: data holds a Configuration/Alpha role and its own frame picture;
  // bare has only a lower-case configuration folder and no picture; program is an empty folder
  // used as the run directory; file.txt is a plain file to pass where a folder is wanted.
  void SetUp() override {
    fs::create_directories(temp.path() / "data" / "Configuration" / "Alpha");
    fs::create_directories(temp.path() / "bare" / "configuration" / "Alpha");
    fs::create_directories(temp.path() / "program");
    // u8path converts the UTF-8 name to the native path encoding, so the non-ASCII picture name is
    // found by the code under test.
    std::ofstream(temp.path() / "data" / fs::u8path("1级图标.jpg")) << "frame";
    std::ofstream(temp.path() / "file.txt") << "x";
  }
  // Absolute path under the temporary folder, in the form the command line or settings would give
  // it; the entry need not exist, so missing and gone cases are built the same way.
  QString Path(const std::string& relative) const {
    return QString::fromStdString((temp.path() / relative).string());
  }
  // The same path as Text, the form ChooseStart and DataOfFolder return, so results compare
  // exactly.
  Text PathText(const std::string& relative) const { return platform::FromQString(Path(relative)); }

  testsupport::TempFolder temp;
};

TEST_F(StartOptionsTest, CommandLinesAndWhatTheyAskFor) {
  struct Case {
    std::vector<QString> arguments;
    std::optional<int> exit;
    QString firstErrLine;  // beginning of it
    std::optional<QString> folder;
    std::optional<QString> url;
  };
  // Every refusal's second line must be exactly this usage line, in the language of the installed
  // translators.
  const QString usage = QStringLiteral("用法: card-browser [--translation-url URL] [数据文件夹]");
  // An empty list asks for nothing, and -h is the short form of --help. The address may be a
  // separate argument or follow = before the folder. A --translation-url with no value is refused
  // with a different first line than a malformed address.
  const std::vector<Case> cases = {
      {{}, std::nullopt, {}, std::nullopt, std::nullopt},
      {{"--help"}, 0, {}, std::nullopt, std::nullopt},
      {{"-h"}, 0, {}, std::nullopt, std::nullopt},
      {{"--version"}, 0, {}, std::nullopt, std::nullopt},
      {{Path("data")}, std::nullopt, {}, Path("data"), std::nullopt},
      {{"--translation-url", "https://example.org/t.do"}, std::nullopt, {}, std::nullopt,
       QStringLiteral("https://example.org/t.do")},
      {{"--translation-url=http://127.0.0.1:8080/x", Path("data")}, std::nullopt, {}, Path("data"),
       QStringLiteral("http://127.0.0.1:8080/x")},
      {{"--frobnicate"}, 2, QStringLiteral("card-browser: 未知选项：frobnicate"), std::nullopt, std::nullopt},
      {{Path("missing")}, 2, QStringLiteral("card-browser: 数据文件夹不存在："), std::nullopt, std::nullopt},
      {{Path("file.txt")}, 2, QStringLiteral("card-browser: 不是文件夹："), std::nullopt, std::nullopt},
      {{Path("data"), Path("bare")}, 2, QStringLiteral("card-browser: 只能指定一个数据文件夹"), std::nullopt,
       std::nullopt},
      {{"--translation-url", "ftp://example.org/t"}, 2, QStringLiteral("card-browser: 翻译服务地址必须以"),
       std::nullopt, std::nullopt},
      {{"--translation-url", "https://"}, 2, QStringLiteral("card-browser: 翻译服务地址"), std::nullopt,
       std::nullopt},
      {{"--translation-url", "example.org/t.do"}, 2, QStringLiteral("card-browser: 翻译服务地址必须以"),
       std::nullopt, std::nullopt},
      {{"--translation-url"}, 2, QStringLiteral("card-browser: 选项有误"), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // arguments[0] must be the program name, so it is put before each case's own list.
    QStringList arguments{QStringLiteral("card-browser")};
    for (const QString& argument : c.arguments) arguments << argument;
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const CommandLineOutcome outcome = ReadCommandLine(arguments);
    EXPECT_EQ(outcome.exitStatus, c.exit);
    // A refusal writes nothing to standard output and at least two lines to standard error. Only
    // the start of the first line is checked, since messages such as the missing-folder one end
    // with the offending value.
    if (c.exit == 2) {
      const QStringList lines = outcome.err.split('\n');
      ASSERT_GE(lines.size(), 2);
      EXPECT_TRUE(lines[0].startsWith(c.firstErrLine)) << lines[0].toStdString();
      EXPECT_EQ(lines[1], usage);
      EXPECT_TRUE(outcome.out.isEmpty());
    } else if (c.exit == 0) {
      // --help and --version must write something to standard output, but the text itself is not
      // checked.
      EXPECT_FALSE(outcome.out.isEmpty());
      EXPECT_TRUE(outcome.err.isEmpty());
    } else {
      // Only a start carries a request worth comparing; after an exit the request is ignored.
      EXPECT_EQ(outcome.request.dataFolder, c.folder);
      EXPECT_EQ(outcome.request.serviceUrl, c.url);
    }
  }
}

TEST_F(StartOptionsTest, CommandLineThenEnvironmentThenRememberedThenBuiltIn) {
  const Text program = PathText("program");
  const QString cli = QStringLiteral("https://cli.example/t");
  const QString env = QStringLiteral("https://env.example/t");
  const QString kept = QStringLiteral("https://kept.example/t");
  struct Case {
    const char* label;
    CommandLine commandLine;
    std::optional<QString> environment;
    Remembered remembered;
    std::string configuration;  // relative to the temporary folder
    QString url;
    ServiceSource source;
    // Defaults to empty, so a case that names no warning expects none.
    QString warning{};
  };
  // The folder and the address are chosen separately. In "environment over remembered", the
  // environment supplies only the address, so the folder still comes from the remembered bare. In
  // "nothing given", the data is read beside the run directory, giving program/Configuration even
  // though that folder does not exist. A malformed environment address is still warned about when
  // the command line's address wins.
  const std::vector<Case> cases = {
      {"nothing given", {}, std::nullopt, {}, "program/Configuration", "https://built.in/t", ServiceSource::BuiltIn},
      {"command line wins", {Path("data"), cli}, env, {Path("bare"), kept}, "data/Configuration", cli,
       ServiceSource::CommandLine},
      {"environment over remembered", {}, env, {Path("bare"), kept}, "bare/Configuration", env,
       ServiceSource::Environment},
      {"an empty environment value is unset", {}, QString(), {std::nullopt, kept}, "program/Configuration",
       kept, ServiceSource::Settings},
      {"a malformed environment value is passed over", {}, QStringLiteral("nope"), {}, "program/Configuration",
       "https://built.in/t", ServiceSource::BuiltIn,
       QStringLiteral("card-browser: 环境变量 CARD_BROWSER_TRANSLATION_URL 中的翻译服务地址不能用，已忽略"
                      "（翻译服务地址必须以 http:// 或 https:// 开头：nope）\n")},
      {"an ftp address in the environment", {}, QStringLiteral("ftp://bad/"), {}, "program/Configuration",
       "https://built.in/t", ServiceSource::BuiltIn,
       QStringLiteral("card-browser: 环境变量 CARD_BROWSER_TRANSLATION_URL 中的翻译服务地址不能用，已忽略"
                      "（翻译服务地址必须以 http:// 或 https:// 开头：ftp://bad/）\n")},
      {"a malformed environment value is said even under the command line's", {std::nullopt, cli},
       QStringLiteral("https:///t"), {}, "program/Configuration", cli, ServiceSource::CommandLine,
       QStringLiteral("card-browser: 环境变量 CARD_BROWSER_TRANSLATION_URL 中的翻译服务地址不能用，已忽略"
                      "（翻译服务地址没有主机名：https:///t）\n")},
      {"a remembered folder that has gone", {}, std::nullopt, {Path("gone"), std::nullopt},
       "program/Configuration", "https://built.in/t", ServiceSource::BuiltIn},
      {"the folder from the command line, the address remembered", {Path("data"), std::nullopt}, std::nullopt,
       {Path("bare"), kept}, "data/Configuration", kept, ServiceSource::Settings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const StartChoice choice = ChooseStart({.commandLine = c.commandLine,
                                            .environmentUrl = c.environment,
                                            .remembered = c.remembered,
                                            .runDirectory = program,
                                            .builtInUrl = Text("https://built.in/t")});
    EXPECT_EQ(choice.data.configuration, PathText(c.configuration));
    EXPECT_EQ(choice.serviceUrl, platform::FromQString(c.url));
    EXPECT_EQ(choice.serviceSource, c.source);
    // The warning is compared whole, trailing newline included.
    EXPECT_EQ(choice.warning, c.warning);
  }
}

// The command line refuses what a request would misread, and the
// environment's and the remembered address are passed over for it; a usable
// one is taken without the spaces around it.
TEST_F(StartOptionsTest, EveryReadingOfAnAddressTakesWhatTheRequestReadsAlike) {
  // What every reading of a refused address must fall back to.
  const Text builtIn("https://built.in/t");
  // Each shared case gives either the address as used (set in used, without surrounding spaces) or
  // the start of the refusal text (refusedWith).
  for (const apptest::ServiceAddressCase& c : apptest::ServiceAddressCases()) {
    SCOPED_TRACE(c.typed.toStdString());
    const CommandLineOutcome outcome =
        ReadCommandLine({QStringLiteral("card-browser"), QStringLiteral("--translation-url"), c.typed});
    if (c.used) {
      EXPECT_FALSE(outcome.exitStatus);
      EXPECT_EQ(outcome.request.serviceUrl, c.used);
    } else {
      EXPECT_EQ(outcome.exitStatus, 2);
      EXPECT_TRUE(outcome.err.startsWith(QStringLiteral("card-browser: ") + c.refusedWith))
          << outcome.err.toStdString();
    }
    // ChooseStart must read an address the way the command line does: a usable one comes out in
    // the same form, and a refused one yields the built-in address.
    const Text expected = c.used ? platform::FromQString(*c.used) : builtIn;
    // The address is placed in one source at a time: the environment, the remembered settings,
    // then the command-line request. No folder is given and the run directory is empty.
    for (StartSources sources : {StartSources{{}, c.typed, {}, {}, builtIn},
                                 StartSources{{}, std::nullopt, {std::nullopt, c.typed}, {}, builtIn},
                                 StartSources{{std::nullopt, c.typed}, std::nullopt, {}, {}, builtIn}})
      EXPECT_EQ(ChooseStart(sources).serviceUrl, expected);
  }
}

TEST_F(StartOptionsTest, ADataFolderHoldsConfigurationOrIsIt) {
  const Text program = PathText("program");
  // The frame expected when a data folder has none of its own: the picture beside the run
  // directory.
  const Text besideProgram = TextConcat(program, "/", LocalText("1级图标.jpg"));
  struct Case {
    const char* label;
    std::string folder;
    std::string configuration;
    Text frame;
  };
  // A path to Configuration itself, or one with a trailing slash, resolves like its parent folder.
  // A lower-case configuration folder is kept as found. A folder without one is still given its
  // own Configuration path rather than refused.
  const std::vector<Case> cases = {
      {"a folder holding Configuration, with its own frame", "data", "data/Configuration",
       TextConcat(PathText("data"), "/", LocalText("1级图标.jpg"))},
      {"the Configuration folder itself", "data/Configuration", "data/Configuration",
       TextConcat(PathText("data"), "/", LocalText("1级图标.jpg"))},
      {"a trailing slash", "data/", "data/Configuration",
       TextConcat(PathText("data"), "/", LocalText("1级图标.jpg"))},
      {"configuration in another case, no frame of its own", "bare/configuration", "bare/configuration",
       besideProgram},
      {"a folder without Configuration reads its own (empty) one", "bare", "bare/Configuration",
       besideProgram},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<DataPaths> data = DataOfFolder(PathText(c.folder), program);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->configuration, PathText(c.configuration));
    EXPECT_EQ(data->framePicture, c.frame);
  }
  // No data for a path that does not exist, a plain file or an empty path.
  EXPECT_FALSE(DataOfFolder(PathText("missing"), program));
  EXPECT_FALSE(DataOfFolder(PathText("file.txt"), program));
  EXPECT_FALSE(DataOfFolder(Text(), program));
}

}  // namespace
}  // namespace cb
