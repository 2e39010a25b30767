/*
 * Writes a planned batch in three steps. Each file is read again, and only those still holding
 * their before bytes and given different after bytes are chosen. An undo record of the chosen
 * files is written, then they are replaced through ReplaceFilesAtomically with the progress
 * callback. The record is dropped when the batch is cancelled or leaves every chosen file as it
 * was, and is otherwise returned in undoRecord.
 */
#include "keep/write_batch.h"

#include "base/concat.h"
#include "keep/undo_journal.h"
#include "platform/sys/folder_files.h"
#include "platform/sys/replace_file.h"
#include "text/local.h"

namespace cb {
namespace {

// The most bytes read back from each file: 64 MiB.
constexpr std::uint64_t kMostFileBytes = std::uint64_t{64} << 20;

}  // namespace

BatchOutcome ExecuteWrites(const std::vector<PlannedWrite>& writes, const std::string& undoFolder,
                           const BatchProgress& progress) {
  BatchOutcome outcome;
  outcome.files.resize(writes.size());
  std::vector<UndoFile> record;
  std::vector<std::size_t> chosen;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const PlannedWrite& write = writes[i];
    FileOutcome& result = outcome.files[i];
    result.path = write.path;
    const std::optional<std::string> now = platform::ReadFileUpTo(write.nativePath, kMostFileBytes);
    if (!now) {
      result.outcome = WriteOutcome::kFailed;
      result.reason = LocalText("文件已不存在或无法读取");
    } else if (*now != write.before.view()) {
      result.reason = LocalText("读取之后文件在磁盘上被改过，未写入");
    } else if (write.after == write.before) {
      result.reason = LocalText("没有改变");
    } else {
      chosen.push_back(i);
      record.push_back({write.path, write.nativePath, write.before, write.after});
    }
  }
  // With no file to write, no undo record is made.
  if (chosen.empty()) return outcome;

  // The record goes to disk before any file is replaced, so a crash during the batch still leaves
  // a record that takes back every file already written.
  const UndoRecordWritten undo = WriteUndoRecord(undoFolder, record);
  if (!undo.number) {
    for (const std::size_t i : chosen) {
      outcome.files[i].outcome = WriteOutcome::kFailed;
      outcome.files[i].reason = TextConcat(LocalText("无法保存撤销记录，未写入："), undo.error);
    }
    return outcome;
  }

  std::vector<platform::FileReplacement> replacements;
  replacements.reserve(chosen.size());
  for (const std::size_t i : chosen) replacements.push_back({writes[i].nativePath, writes[i].after.view()});
  // errors[k] belongs to chosen[k].
  const platform::BatchReplaceResult written = platform::ReplaceFilesAtomically(replacements, progress);
  if (written.cancelled) {
    // A cancel comes before any file is replaced, so the record would take back nothing.
    RemoveUndoRecord(undoFolder, *undo.number);
    outcome.cancelled = true;
    for (const std::size_t i : chosen) outcome.files[i].reason = LocalText("已取消");
    return outcome;
  }
  bool any = false;
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    FileOutcome& result = outcome.files[chosen[k]];
    if (written.errors[k]) {
      result.outcome = WriteOutcome::kFailed;
      result.reason = LocalText(written.errors[k]->reason);
    } else {
      result.outcome = WriteOutcome::kWritten;
      any = true;
    }
  }
  // A record that changes nothing is dropped; a file that failed late (its
  // folder not flushed) may be new already, and then the record stays.
  bool untouched = !any;
  // Stops at the first file that no longer holds its before bytes.
  for (const std::size_t i : chosen) {
    if (!untouched) break;
    untouched = platform::ReadFileUpTo(writes[i].nativePath, kMostFileBytes) == writes[i].before.view();
  }
  if (untouched) {
    RemoveUndoRecord(undoFolder, *undo.number);
  } else {
    outcome.undoRecord = undo.number;
  }
  return outcome;
}

}  // namespace cb
