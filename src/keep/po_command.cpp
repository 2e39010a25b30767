/*
 * Runs the command-line PO export and import. Parse turns the arguments into a Command, and the
 * configuration folder is found through the caller's function. Export or Import then reads every
 * card description and hands the cards to the PO exchange. Import executes the planned writes as
 * one batch with an undo record. Both report in UTF-8 and return an exit status.
 */
#include "keep/po_command.h"

#include "keep/card_texts.h"
#include "keep/po_exchange.h"
#include "keep/write_batch.h"
#include "platform/codepage/codepage.h"

namespace cb {
namespace {

constexpr const char* kUsage =
    "用法：card-browser --export-po 文件 [数据文件夹]\n"
    "      card-browser --import-po 文件 [数据文件夹] [--fuzzy]\n";

// Texts are held in 936, but both streams are written in UTF-8.
std::string Utf8(const Text& text) { return platform::Cp936ToUtf8(text.view()); }

struct Command {
  bool import = false;
  std::string poFile;
  std::optional<std::string> folder;
  bool fuzzy = false;
};

std::optional<Command> Parse(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  Command command;
  if (arguments[0] == "--import-po") {
    command.import = true;
  } else if (arguments[0] != "--export-po") {
    return std::nullopt;
  }
  std::vector<std::string> plain;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    // --fuzzy is taken only after --import-po; for an export it falls to the next branch and
    // fails, as does any other dashed or empty argument.
    if (arguments[i] == "--fuzzy" && command.import) {
      command.fuzzy = true;
    } else if (arguments[i].starts_with("--") || arguments[i].empty()) {
      return std::nullopt;
    } else {
      plain.push_back(arguments[i]);
    }
  }
  // One or two plain arguments are allowed, the PO file and then the folder: "--import-po a.po
  // data --fuzzy" gives poFile a.po, folder data and fuzzy true.
  if (plain.empty() || plain.size() > 2) return std::nullopt;
  command.poFile = plain[0];
  if (plain.size() == 2) command.folder = plain[1];
  return command;
}

void ReportItems(const std::vector<FileOutcome>& files, std::ostream& err) {
  for (const FileOutcome& file : files) {
    // Only files that were not written are reported, each as path：reason.
    if (file.outcome == WriteOutcome::kWritten) continue;
    err << Utf8(file.path) << "：" << Utf8(file.reason) << "\n";
  }
}

int Export(const Command& command, const Text& configuration, std::ostream& out, std::ostream& err) {
  const std::vector<CardText> cards = ReadCardDescriptions(configuration);
  const PoExportOutcome outcome = ExportPo(cards, command.poFile);
  if (!outcome.error.empty()) {
    err << Utf8(outcome.error) << "\n";
    return 1;
  }
  // Cards left out for lacking a source are listed, and any of them sets the exit status to 1 even
  // though the file was written.
  for (const Text& left : outcome.leftOut) err << Utf8(left) << "\n";
  out << "已导出 " << outcome.entries << " 条到 " << command.poFile << "（其中有译文 " << outcome.stored
      << " 条），略过 " << outcome.leftOut.size() << " 张卡牌\n";
  return outcome.leftOut.empty() ? 0 : 1;
}

int Import(const Command& command, const Text& configuration, const std::string& undoFolder,
           std::ostream& out, std::ostream& err) {
  const std::vector<CardText> cards = ReadCardDescriptions(configuration);
  const ImportPlan plan = PlanPoImport(command.poFile, cards, command.fuzzy);
  if (!plan.error.empty()) {
    err << Utf8(plan.error) << "\n";
    return 1;
  }
  // One counter per ImportStatus, indexed by its integer value, so the enum's values must lie in 0
  // to 6.
  std::size_t counts[7] = {};
  bool trouble = false;
  for (const ImportItem& item : plan.items) {
    ++counts[static_cast<int>(item.status)];
    // Only these three statuses count as trouble; unchanged, untranslated and skipped fuzzy
    // entries are just counted.
    if (item.status == ImportStatus::kSourceChanged || item.status == ImportStatus::kNoSuchCard ||
        item.status == ImportStatus::kRefused) {
      err << Utf8(item.place) << "：" << Utf8(item.reason) << "\n";
      trouble = true;
    }
  }
  // The writes still go ahead when some items had trouble; the batch holds only the items planned
  // as changes.
  const BatchOutcome batch = ExecuteWrites(plan.writes, undoFolder);
  ReportItems(batch.files, err);
  const std::size_t written = CountOutcomes(batch.files, WriteOutcome::kWritten);
  // Every file outcome other than written counts as failed or skipped.
  const std::size_t failed = batch.files.size() - written;
  out << "已从 " << command.poFile << " 导入：写入 " << written << " 个文件，失败或略过 " << failed
      << "，已相同 " << counts[static_cast<int>(ImportStatus::kUnchanged)] << "，无译文 "
      << counts[static_cast<int>(ImportStatus::kUntranslated)] << "，待审未采用 "
      << counts[static_cast<int>(ImportStatus::kFuzzySkipped)] << "，原文已变 "
      << counts[static_cast<int>(ImportStatus::kSourceChanged)] << "，找不到卡牌 "
      << counts[static_cast<int>(ImportStatus::kNoSuchCard)] << "，无法保存 "
      << counts[static_cast<int>(ImportStatus::kRefused)];
  if (batch.undoRecord) out << "；撤销记录 " << *batch.undoRecord << " 在 " << undoFolder;
  out << "\n";
  return trouble || failed > 0 ? 1 : 0;
}

}  // namespace

bool IsPoCommand(const std::vector<std::string>& arguments) {
  return !arguments.empty() && (arguments[0] == "--export-po" || arguments[0] == "--import-po");
}

int RunPoCommand(const std::vector<std::string>& arguments, const ConfigurationFolderOf& configurationOf,
                 const std::string& undoFolder, std::ostream& out, std::ostream& err) {
  const std::optional<Command> command = Parse(arguments);
  if (!command) {
    err << kUsage;
    return 2;
  }
  // The folder argument is converted to 936; without one, an empty Text asks configurationOf for
  // the data beside the program.
  const Text folder(command->folder ? platform::FilePathTo936(*command->folder) : std::string());
  const std::optional<Text> configuration = configurationOf(folder);
  if (!configuration) {
    err << "找不到数据文件夹：" << (command->folder ? *command->folder : std::string("（程序旁）")) << "\n";
    return 2;
  }
  return command->import ? Import(*command, *configuration, undoFolder, out, err)
                         : Export(*command, *configuration, out, err);
}

}  // namespace cb
