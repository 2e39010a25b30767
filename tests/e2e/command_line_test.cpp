// The built program's command line, environment and remembered settings, as
// a user meets them: how it exits and what it says first, or, when it
// starts, which data folder its window reads and which service it asks
// (seen from the services' side), and that it then ends cleanly on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/fake_translation_service.h"
#include "testing/temp_folder.h"
#include "tests/e2e/program_environment.h"

namespace cb::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::FakeTranslationService;
using testsupport::ReadFileBytes;

// The usage line: the first stdout line for --help, and the line that follows the error message on
// stderr for every row that exits with status 2.
constexpr char kUsage[] = "用法: card-browser [--translation-url URL] [数据文件夹]";

// The data sets a run may read. Each has one role whose first card alone
// lacks a stored translation, with a text that names the data set.
enum class Data { None, BesideProgram, HoldingFolder, ConfigurationFolder };

// Gives the text of card 1 in each data set. Because every set has a different text, the one text
// the asked service receives shows which folder the program read. None gives an empty string and
// is used only by rows that exit before reading.
std::string PendingTextOf(Data data) {
  switch (data) {
    case Data::BesideProgram: return "Read beside the program.";
    case Data::HoldingFolder: return "Read from the folder holding Configuration.";
    case Data::ConfigurationFolder: return "Read from a Configuration folder.";
    case Data::None: break;
  }
  return {};
}

// The service a run asks, if it starts.
enum class Service { None, First, Second };

// One run of the program. An unset environmentUrl removes the variable, and a settings file is
// written only when rememberedUrl or rememberedFolder is set.
struct Row {
  const char* name;
  // Placeholders: {holder} {configuration} {missing} {file} {first} {second}.
  std::vector<std::string> arguments;
  // An empty string is kept apart from nullopt: the variable is then set but empty, and the
  // EmptyEnvironmentLeavesTheRememberedService row expects the remembered service to win.
  std::optional<std::string> environmentUrl{};
  std::optional<std::string> rememberedUrl{};
  std::optional<std::string> rememberedFolder{};
  int status = -1;        // -1: the window comes up and keeps running
  std::string firstLine{};  // of stdout for status 0, of stderr otherwise
  // Only rows with status -1 use reads and asks. Rows that exit keep None.
  Data reads = Data::None;
  Service asks = Service::None;
};

// Together the rows fix the order in which a service address is chosen. In
// EnvironmentWithoutOption the environment names first and the settings name second, and first is
// asked. In CommandLineOverEnvironment the option beats the environment. With only a remembered
// address, that address is used. An empty environment value falls through to the remembered
// address. Folders follow the same order: a folder on the command line beats the remembered one.
const Row kRows[] = {
    {.name = "NoArgumentsReadsBesideTheProgram",
     .arguments = {},
     .environmentUrl = "{first}",
     .reads = Data::BesideProgram,
     .asks = Service::First},
    {.name = "FolderHoldingConfiguration",
     .arguments = {"--translation-url", "{first}", "{holder}"},
     .reads = Data::HoldingFolder,
     .asks = Service::First},
    {.name = "ConfigurationFolderItself",
     .arguments = {"{configuration}", "--translation-url", "{first}"},
     .reads = Data::ConfigurationFolder,
     .asks = Service::First},
    {.name = "MissingFolder",
     .arguments = {"{missing}"},
     .status = 2,
     .firstLine = "card-browser: 数据文件夹不存在：{missing}"},
    {.name = "FileForAFolder",
     .arguments = {"{file}"},
     .status = 2,
     .firstLine = "card-browser: 不是文件夹：{file}"},
    {.name = "TwoFolders",
     .arguments = {"{holder}", "{configuration}"},
     .status = 2,
     .firstLine = "card-browser: 只能指定一个数据文件夹"},
    {.name = "UnknownOption",
     .arguments = {"--colour", "{holder}"},
     .status = 2,
     .firstLine = "card-browser: 未知选项：colour"},
    {.name = "FtpService",
     .arguments = {"--translation-url", "ftp://127.0.0.1/translate", "{holder}"},
     .status = 2,
     .firstLine = "card-browser: 翻译服务地址必须以 http:// 或 https:// 开头：ftp://127.0.0.1/translate"},
    {.name = "ServiceWithoutHost",
     .arguments = {"--translation-url", "https:///translate"},
     .status = 2,
     .firstLine = "card-browser: 翻译服务地址没有主机名：https:///translate"},
    {.name = "Help", .arguments = {"--help"}, .status = 0, .firstLine = kUsage},
    {.name = "Version", .arguments = {"--version"}, .status = 0,
     .firstLine = std::string("card-browser ") + CB_PROGRAM_VERSION},
    {.name = "EnvironmentWithoutOption",
     .arguments = {"{holder}"},
     .environmentUrl = "{first}",
     .rememberedUrl = "{second}",
     .reads = Data::HoldingFolder,
     .asks = Service::First},
    {.name = "CommandLineOverEnvironment",
     .arguments = {"{holder}", "--translation-url", "{first}"},
     .environmentUrl = "{second}",
     .reads = Data::HoldingFolder,
     .asks = Service::First},
    {.name = "RememberedServiceWithoutOptionOrEnvironment",
     .arguments = {"{holder}"},
     .rememberedUrl = "{first}",
     .reads = Data::HoldingFolder,
     .asks = Service::First},
    {.name = "EmptyEnvironmentLeavesTheRememberedService",
     .arguments = {"{configuration}"},
     .environmentUrl = "",
     .rememberedUrl = "{second}",
     .reads = Data::ConfigurationFolder,
     .asks = Service::Second},
    {.name = "RememberedFolderWithoutOne",
     .arguments = {"--translation-url", "{second}"},
     .rememberedFolder = "{holder}",
     .reads = Data::HoldingFolder,
     .asks = Service::Second},
    {.name = "CommandLineFolderOverTheRememberedOne",
     .arguments = {"--translation-url", "{second}", "{configuration}"},
     .rememberedFolder = "{holder}",
     .reads = Data::ConfigurationFolder,
     .asks = Service::Second},
};

// Lets gtest print a row parameter by its name rather than by its raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class CommandLine : public testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp.path().empty());
    MakeData(temp.path() / "run", "Beside", Data::BesideProgram);
    MakeData(temp.path() / "holder", "Holder", Data::HoldingFolder);
    MakeData(temp.path() / "named", "Named", Data::ConfigurationFolder);
    std::ofstream(temp.path() / "notes.txt") << "not a folder\n";
  }

  // <folder>/Configuration/<role>: sixteen cards, the first one's text
  // still to be translated.
  static void MakeData(const fs::path& folder, const std::string& role, Data data) {
    // The role name differs per set (Beside, Holder, Named), so the card names also show where
    // they came from.
    const fs::path roleFolder = folder / "Configuration" / role;
    fs::create_directories(roleFolder);
    // Cards 2 to 16 carry text after #FUGE#, so in each set only card 1's text is expected to go
    // to a service.
    for (int n = 1; n <= 16; ++n) {
      // u8path keeps the non-ASCII file name in UTF-8 whatever the locale.
      const std::string base = "卡牌" + std::to_string(n);
      std::ofstream(roleFolder / fs::u8path(base + ".card_name"), std::ios::binary) << role << n;
      std::ofstream(roleFolder / fs::u8path(base + ".card_description"), std::ios::binary)
          << (n == 1 ? PendingTextOf(data) : "Draw a card.#FUGE#draw");
    }
  }

  // Replaces every placeholder with a path under the test folder or with a service URL. Text
  // without placeholders comes back unchanged.
  std::string Expand(std::string text) const {
    const std::pair<std::string, std::string> values[] = {
        {"{holder}", (temp.path() / "holder").string()},
        {"{configuration}", (temp.path() / "named" / "Configuration").string()},
        {"{missing}", (temp.path() / "missing").string()},
        {"{file}", (temp.path() / "notes.txt").string()},
        {"{first}", first.Url()},
        {"{second}", second.Url()},
    };
    for (const auto& [key, value] : values) {
      // The next search starts after the inserted value. A value that itself contains the key is
      // therefore not expanded again, and the loop cannot run forever.
      for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    }
    return text;
  }

  // With no newline, find gives npos and substr returns the whole text. For example, "a\nb" gives
  // "a".
  static std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

  testsupport::TempFolder temp{"cb-command-line"};
  // There are two services so that a row can name one in one source and the other in a
  // lower-ranked source. Only the winner may receive requests.
  FakeTranslationService first;
  FakeTranslationService second;
};

TEST_P(CommandLine, ExitsOrComesUpOnTheChosenDataAndService) {
  const Row& row = GetParam();
  // Settings and caches live under the test's own home, so no run reads the user's.
  const fs::path home = temp.path() / "home";
  const auto environment = ProgramEnvironment(
      home, row.environmentUrl ? std::optional(Expand(*row.environmentUrl)) : std::nullopt);
  std::string settings;
  if (row.rememberedUrl || row.rememberedFolder) {
    settings = "[General]\n";
    if (row.rememberedUrl) settings += "translationUrl=" + Expand(*row.rememberedUrl) + "\n";
    if (row.rememberedFolder) settings += "dataFolder=" + Expand(*row.rememberedFolder) + "\n";
    // The settings file's folders do not exist yet under the fresh home.
    fs::create_directories(SettingsFileIn(home).parent_path());
    std::ofstream(SettingsFileIn(home), std::ios::binary) << settings;
  }
  std::vector<std::string> arguments;
  for (const std::string& argument : row.arguments) arguments.push_back(Expand(argument));

  const fs::path program = testsupport::PlaceProgram(CB_PROGRAM, temp.path() / "run");
  ASSERT_FALSE(program.empty());
  const fs::path out = temp.path() / "stdout.txt";
  const fs::path err = temp.path() / "stderr.txt";
  // The working folder is temp, which holds no Configuration of its own.
  // NoArgumentsReadsBesideTheProgram can only pass if the data is found by the program's location
  // rather than by the working folder.
  ChildProcess child(program, environment, temp.path(), out, err, arguments);
  ASSERT_GT(child.pid(), 0);

  if (row.status >= 0) {
    // Wait gives nullopt if the child is still running when the 30 s are up.
    const auto end = child.Wait(30s);
    ASSERT_TRUE(end.has_value()) << "still running 30 s after starting";
    EXPECT_TRUE(end->exited && end->status == row.status) << end->Describe();
    // A status-0 run speaks on stdout and an error run on stderr. The other stream must stay
    // empty.
    const std::string said = ReadFileBytes(row.status == 0 ? out : err);
    EXPECT_EQ(FirstLine(said), Expand(row.firstLine));
    if (row.status == 0) {
      EXPECT_EQ(ReadFileBytes(err), "");
    } else {
      // An error run prints exactly two lines: the expanded message, then the usage line.
      EXPECT_EQ(said, Expand(row.firstLine) + "\n" + kUsage + "\n");
      EXPECT_EQ(ReadFileBytes(out), "");
    }
    // A run that exits must not have contacted either service.
    EXPECT_EQ(first.Count() + second.Count(), 0u);
    return;
  }

  FakeTranslationService& asked = row.asks == Service::First ? first : second;
  FakeTranslationService& other = row.asks == Service::First ? second : first;
  // Polls until the chosen service gets its first request, the child ends, or 60 s pass.
  // Wait(10ms) serves as the sleep and also notices an exit.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (asked.Count() == 0 && child.Running() && std::chrono::steady_clock::now() < deadline) {
    child.Wait(10ms);
  }
  // Checking Running before Count means an early exit is reported with its stderr, not as a mere
  // missing request.
  ASSERT_TRUE(child.Running()) << "ended before asking; stderr:\n" << ReadFileBytes(err);
  ASSERT_GT(asked.Count(), 0u) << "no request within 60 s; stderr:\n" << ReadFileBytes(err);
  ASSERT_TRUE(child.Signal(SIGTERM));
  const auto end = child.Wait(30s);
  ASSERT_TRUE(end.has_value()) << "still running 30 s after SIGTERM";
  EXPECT_TRUE(end->Clean()) << end->Describe() << "\nstderr:\n" << ReadFileBytes(err);
  // Exactly one text, card 1 of the expected set. This proves the folder and shows that the cards
  // with stored translations were not sent.
  EXPECT_EQ(asked.Texts(), std::vector<std::string>{PendingTextOf(row.reads)});
  EXPECT_EQ(other.Count(), 0u);
  // Neither the command line nor the environment is remembered.
  EXPECT_EQ(ReadFileBytes(SettingsFileIn(home)), settings);
}

// The generated test names are the row names, which use only letters, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Rows, CommandLine, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace cb::e2e
