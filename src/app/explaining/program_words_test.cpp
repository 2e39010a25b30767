// What the program says in Chinese beyond its own words: Qt's buttons and
// the command-line parser's messages, and the warning about a malformed
// address in the environment, heard from the built program.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/explaining/qt_chinese.h"
#include "app/shell/start_options.h"
#include "testing/child_process.h"
#include "testing/fake_translation_service.h"
#include "testing/temp_folder.h"
#include "tests/e2e/program_environment.h"

namespace cb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Builds a QString from UTF-8 bytes, since the literals here hold Chinese text.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// With the translator installed, standard buttons and the parser's error for an option given
// without its value must come in Chinese; the test expects exit status 2 for that error.
TEST(QtChinese, QtsOwnWordsComeInChinese) {
  const QtChinese chinese;
  // Without qtbase_zh_CN in Qt's translations folder the remaining checks would only see English,
  // so the test stops here and names the folder it searched.
  ASSERT_TRUE(chinese.loaded()) << "no qtbase_zh_CN in " << QtChinese::Folder().toStdString();
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), Q("取消"));
  EXPECT_EQ(buttons.button(QDialogButtonBox::Open)->text(), Q("打开"));
  const CommandLineOutcome outcome = ReadCommandLine({"card-browser", "--translation-url"});
  EXPECT_EQ(outcome.exitStatus, 2);
  // The English phrase must be gone while the option's name is still given.
  EXPECT_FALSE(outcome.err.contains(QStringLiteral("Missing value"))) << outcome.err.toStdString();
  EXPECT_TRUE(outcome.err.contains(QStringLiteral("translation-url"))) << outcome.err.toStdString();
}

// The translator lives only inside the inner block; once it is destroyed, a new button box falls
// back to Qt's English.
TEST(QtChinese, GoneAgainWhenDestroyed) {
  { const QtChinese chinese; }
  QDialogButtonBox buttons(QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

class ProgramWords : public testing::Test {
 protected:
  // Lays out a run folder with one role of 16 cards: the first holds plain English and the rest
  // hold the same fixed text.
  void SetUp() override {
    const fs::path role = temp.path() / "run" / "Configuration" / "Role";
    fs::create_directories(role);
    for (int n = 1; n <= 16; ++n) {
      const std::string base = "卡牌" + std::to_string(n);
      // u8path keeps the Chinese file names intact whatever the platform's narrow encoding is.
      std::ofstream(role / fs::u8path(base + ".card_description")) << (n == 1 ? "Deal 3 damage." : "x#FUGE#y");
    }
  }

  // Each test gets its own temporary folder, which holds the run folder, the home and the child's
  // output files.
  testsupport::TempFolder temp{"cb-program-words"};
};

TEST_F(ProgramWords, TheParsersMessageIsChinese) {
  // PlaceProgram puts the built program into the run folder prepared in SetUp; an empty path means
  // it could not.
  const fs::path program = testsupport::PlaceProgram(CB_PROGRAM, temp.path() / "run");
  ASSERT_FALSE(program.empty());
  // Runs the program with --translation-url and no value, under an environment rooted at a
  // temporary home, with stdout and stderr going to files.
  testsupport::ChildProcess child(program, e2e::ProgramEnvironment(temp.path() / "home"), temp.path(),
                                  temp.path() / "out", temp.path() / "err", {"--translation-url"});
  const auto end = child.Wait(30s);
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited && end->status == 2) << end->Describe();
  const std::string said = testsupport::ReadFileBytes(temp.path() / "err");
  EXPECT_EQ(said.find("Missing value"), std::string::npos) << said;
  // rfind at position 0 tests that stderr starts with the program name and the Chinese prefix.
  EXPECT_EQ(said.rfind("card-browser: 选项有误：", 0), 0u) << said;
  EXPECT_NE(said.find("translation-url"), std::string::npos) << said;
}

TEST_F(ProgramWords, AMalformedAddressInTheEnvironmentIsSaidOnceAndPassedOver) {
  // Stands for the address remembered in the settings file; it counts the requests it receives.
  testsupport::FakeTranslationService remembered;
  const fs::path home = temp.path() / "home";
  // The environment's address uses ftp, a scheme the warning rejects.
  const auto environment = e2e::ProgramEnvironment(home, std::string("ftp://bad/"));
  fs::create_directories(e2e::SettingsFileIn(home).parent_path());
  // Writes the settings file under the temporary home, naming the fake service as the remembered
  // address.
  std::ofstream(e2e::SettingsFileIn(home)) << "[General]\ntranslationUrl=" << remembered.Url() << "\n";
  const fs::path program = testsupport::PlaceProgram(CB_PROGRAM, temp.path() / "run");
  ASSERT_FALSE(program.empty());
  testsupport::ChildProcess child(program, environment, temp.path(), temp.path() / "out", temp.path() / "err");
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  // Polls in 10 ms steps until the fake service has been asked, the program exits, or 60 seconds
  // pass.
  while (remembered.Count() == 0 && child.Running() && std::chrono::steady_clock::now() < deadline)
    child.Wait(10ms);
  // The remembered address is asked instead.
  ASSERT_GT(remembered.Count(), 0u) << testsupport::ReadFileBytes(temp.path() / "err");
  // The program is still running after it has asked, so it is stopped with SIGTERM before its
  // stderr is read.
  ASSERT_TRUE(child.Signal(SIGTERM));
  ASSERT_TRUE(child.Wait(30s).has_value());
  // Qt may add notes of its own; ours is one whole line, said once.
  const std::string said = testsupport::ReadFileBytes(temp.path() / "err");
  const std::string warning =
      "card-browser: 环境变量 CARD_BROWSER_TRANSLATION_URL 中的翻译服务地址不能用，已忽略"
      "（翻译服务地址必须以 http:// 或 https:// 开头：ftp://bad/）\n";
  const auto at = said.find(warning);
  ASSERT_NE(at, std::string::npos) << said;
  // The warning must start a line rather than follow other text on it.
  EXPECT_TRUE(at == 0 || said[at - 1] == '\n') << said;
  // Searching again past its start shows it was written only once.
  EXPECT_EQ(said.find(warning, at + 1), std::string::npos) << said;
}

}  // namespace
}  // namespace cb
