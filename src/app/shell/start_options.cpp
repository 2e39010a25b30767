/*
 * Turns the program's arguments into a start request or a refusal, then picks the data folder and
 * the translation service address to start with. ReadCommandLine answers help and version with
 * exit status 0 and refuses bad options or arguments with status 2 and the usage text. ChooseStart
 * takes its sources in a fixed order, keeps the first usable one and falls back to what is beside
 * the program or built in. It also warns when the environment variable holds an address that
 * cannot be used.
 */
#include "app/shell/start_options.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <utility>

#include "app/settings/service_address.h"
#include "platform/ui/qt_text.h"

namespace cb {
namespace {

const QString kUsage = QStringLiteral("用法: card-browser [--translation-url URL] [数据文件夹]");

// A refusal always exits with status 2 and writes the problem and then the usage to err; its
// request stays empty.
CommandLineOutcome Refused(const QString& problem) {
  CommandLineOutcome outcome;
  outcome.exitStatus = 2;
  outcome.err = QStringLiteral("card-browser: %1\n%2\n").arg(problem, kUsage);
  return outcome;
}

QString HelpText() {
  return kUsage + QStringLiteral(
                      "\n\n"
                      "浏览角色和卡牌。数据文件夹是含有 Configuration 的文件夹，或 Configuration "
                      "文件夹本身；不指定时读取程序旁边的 Configuration。\n\n"
                      "选项:\n"
                      "  --translation-url URL  要询问的翻译服务（http 或 https）；也可以用环境变量 "
                      "CARD_BROWSER_TRANSLATION_URL 指定\n"
                      "  -h, --help             显示这段说明\n"
                      "  -v, --version          显示版本\n\n"
                      "不开窗口，与 PO 文件交换译文:\n"
                      "  card-browser --export-po 文件 [数据文件夹]\n"
                      "      把每张卡牌的原文和已保存的译文写入 PO 文件\n"
                      "  card-browser --import-po 文件 [数据文件夹] [--fuzzy]\n"
                      "      把 PO 文件的译文写入卡牌描述文件（--fuzzy：也采用待审条目）；可在窗口中撤销\n"
                      "  退出码: 0 全部完成；1 PO 文件无法读写，或有卡牌失败或略过；2 命令行有误或找不到数据\n");
}

std::optional<DataPaths> DataOf(const QString& folder, const Text& runDirectory) {
  return DataOfFolder(platform::FromQString(folder), runDirectory);
}

// The address without the spaces a paste or a shell quote leaves around it.
std::optional<QString> WellFormed(const std::optional<QString>& url) {
  // Missing, blank after trimming, or rejected by ServiceAddressProblem all count as absent, so
  // ChooseStart moves on to the next source.
  if (!url) return std::nullopt;
  QString address = url->trimmed();
  if (address.isEmpty() || !ServiceAddressProblem(address).isEmpty()) return std::nullopt;
  return address;
}

}  // namespace

CommandLineOutcome ReadCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // A single dash before a word is read as a long option, so "-help" means "--help" and not the
  // letters h, e, l, p.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
  const QCommandLineOption url(QStringLiteral("translation-url"), QString(), QStringLiteral("URL"));
  parser.addOption(help);
  parser.addOption(version);
  parser.addOption(url);
  parser.addPositionalArgument(QStringLiteral("folder"), QString());
  // An unknown option is named by itself; any other parse failure reports the parser's own error
  // text.
  if (!parser.parse(arguments)) {
    const QStringList unknown = parser.unknownOptionNames();
    return Refused(unknown.isEmpty() ? QStringLiteral("选项有误：%1").arg(parser.errorText())
                                     : QStringLiteral("未知选项：%1").arg(unknown.front()));
  }
  CommandLineOutcome outcome;
  if (parser.isSet(help)) {
    outcome.exitStatus = 0;
    outcome.out = HelpText();
    return outcome;
  }
  if (parser.isSet(version)) {
    outcome.exitStatus = 0;
    outcome.out = QStringLiteral("card-browser %1\n").arg(QStringLiteral(CB_VERSION));
    return outcome;
  }
  const QStringList folders = parser.positionalArguments();
  if (folders.size() > 1) return Refused(QStringLiteral("只能指定一个数据文件夹"));
  // Only existence and being a folder are checked here; whether the folder holds data is decided
  // later by ChooseStart.
  if (!folders.isEmpty()) {
    const QFileInfo info(folders.front());
    if (!info.exists()) return Refused(QStringLiteral("数据文件夹不存在：%1").arg(folders.front()));
    if (!info.isDir()) return Refused(QStringLiteral("不是文件夹：%1").arg(folders.front()));
    outcome.request.dataFolder = folders.front();
  }
  if (parser.isSet(url)) {
    // Trimmed before it is checked and stored, unlike a remembered or environment address, which
    // WellFormed trims only when it is chosen.
    const QString address = parser.value(url).trimmed();
    const QString problem = ServiceAddressProblem(address);
    if (!problem.isEmpty()) return Refused(problem);
    outcome.request.serviceUrl = address;
  }
  return outcome;
}

StartChoice ChooseStart(const StartSources& sources) {
  StartChoice choice;
  // The data beside the program is kept only when neither the command-line folder nor the
  // remembered one yields data; the command line is tried first.
  choice.data = DataBeside(sources.runDirectory);
  for (const std::optional<QString>& folder :
       {sources.commandLine.dataFolder, sources.remembered.dataFolder}) {
    if (!folder) continue;
    if (const std::optional<DataPaths> data = DataOf(*folder, sources.runDirectory)) {
      choice.data = *data;
      break;
    }
  }
  choice.serviceUrl = sources.builtInUrl;
  // Command line, then environment, then settings: the first well-formed address wins. Otherwise
  // the built-in address stays, with serviceSource left at its default.
  const std::pair<std::optional<QString>, ServiceSource> urls[] = {
      {WellFormed(sources.commandLine.serviceUrl), ServiceSource::CommandLine},
      {WellFormed(sources.environmentUrl), ServiceSource::Environment},
      {WellFormed(sources.remembered.serviceUrl), ServiceSource::Settings},
  };
  for (const auto& [url, source] : urls) {
    if (url) {
      choice.serviceUrl = platform::FromQString(*url);
      choice.serviceSource = source;
      break;
    }
  }
  // An unset or empty variable gives no warning; only a non-empty one that ServiceAddressProblem
  // rejects does.
  if (sources.environmentUrl && !sources.environmentUrl->isEmpty()) {
    const QString problem = ServiceAddressProblem(*sources.environmentUrl);
    if (!problem.isEmpty())
      choice.warning = QStringLiteral("card-browser: 环境变量 %1 中的翻译服务地址不能用，已忽略（%2）\n")
                           .arg(QString::fromLatin1(kServiceUrlVariable), problem);
  }
  return choice;
}

}  // namespace cb
