/*
 * Keeps the undo journal as one file per record. A record holds, for each file, its display path,
 * native path, old bytes and new bytes as length-prefixed pieces after a fixed marker and a count,
 * closed by a 64-bit check value over everything before it. Records are named by a zero-padded
 * number, written through ReplaceFileAtomically and pruned to the newest fifty. Reading goes
 * newest first and passes over any record that does not decode. UndoNewest restores a file only
 * while it still holds the recorded new bytes, then deletes the record when no write failed.
 */
#include "keep/undo_journal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/sys/folder_files.h"
#include "platform/sys/replace_file.h"
#include "text/local.h"

namespace cb {
namespace {

// Decoding refuses any bytes that do not start with this marker.
constexpr std::string_view kMarker = "card-browser undo 1\n";
constexpr std::string_view kSuffix = ".undo";
constexpr std::size_t kRecordsKept = 50;
// The most bytes read from a record, or from a file being undone: 4 GiB.
constexpr std::uint64_t kMostRecordBytes = std::uint64_t{4} << 30;

// Xors each byte into the hash, then multiplies by an odd constant. Both steps are one-to-one on
// 64-bit values, so changing any single byte always changes the result.
std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// Eight bytes, least significant first: 300 (0x12C) becomes 2C 01 followed by six zero bytes.
void PutNumber(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutPiece(std::string& out, std::string_view piece) {
  PutNumber(out, piece.size());
  out.append(piece);
}

// Reads from the front of rest. ok turns false on the first short read and stays false, so later
// reads give 0 or an empty piece and the caller checks ok once at the end.
struct Reader {
  std::string_view rest;
  bool ok = true;
  std::uint64_t Number() {
    if (rest.size() < 8) {
      ok = false;
      return 0;
    }
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= std::uint64_t{static_cast<unsigned char>(rest[i])} << (8 * i);
    rest.remove_prefix(8);
    return value;
  }
  std::string_view Piece() {
    const std::uint64_t size = Number();
    // The length is checked against what is left before slicing, so a damaged length fails the
    // read instead of running past the data.
    if (!ok || size > rest.size()) {
      ok = false;
      return {};
    }
    const std::string_view piece = rest.substr(0, size);
    rest.remove_prefix(size);
    return piece;
  }
};

// Pads to 20 digits, the width of the largest 64-bit number: 7 gives "00000000000000000007.undo".
std::string RecordName(std::uint64_t number) {
  std::string digits = std::to_string(number);
  return std::string(20 - std::min<std::size_t>(20, digits.size()), '0') + digits + std::string(kSuffix);
}

// The record numbers in the folder, oldest first.
std::vector<std::uint64_t> RecordNumbers(const std::string& folder) {
  std::vector<std::uint64_t> numbers;
  for (const platform::FolderFile& file : platform::ListFolderFiles(folder)) {
    const std::string& name = file.name;
    // Only names of exactly 20 digits plus the suffix count as records; any other file in the
    // folder is ignored.
    if (name.size() != 20 + kSuffix.size() || !name.ends_with(kSuffix)) continue;
    if (!std::all_of(name.begin(), name.begin() + 20, [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    numbers.push_back(std::strtoull(name.c_str(), nullptr, 10));
  }
  // Sorted as numbers, so back() is the newest record.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::string RecordPath(const std::string& folder, std::uint64_t number) {
  return folder + "/" + RecordName(number);
}

Text ErrorText(const platform::FileError& error) {
  return LocalText(error.reason + "：" + error.path);
}

}  // namespace

std::size_t CountOutcomes(const std::vector<FileOutcome>& files, WriteOutcome kind) {
  return static_cast<std::size_t>(
      std::count_if(files.begin(), files.end(), [&](const FileOutcome& f) { return f.outcome == kind; }));
}

// The reserve counts the marker and two 8-byte numbers (the count and the check value), plus, per
// file, four 8-byte lengths and the four pieces.
std::string EncodeUndoRecord(const std::vector<UndoFile>& files) {
  std::size_t size = kMarker.size() + 16;
  for (const UndoFile& file : files)
    size += 32 + file.path.size() + file.nativePath.size() + file.before.size() + file.after.size();
  std::string out;
  out.reserve(size);
  out.append(kMarker);
  PutNumber(out, files.size());
  for (const UndoFile& file : files) {
    PutPiece(out, file.path.view());
    PutPiece(out, file.nativePath);
    PutPiece(out, file.before.view());
    PutPiece(out, file.after.view());
  }
  // The check value covers the marker, the count and every piece, and is appended last.
  PutNumber(out, Checksum(out));
  return out;
}

std::optional<std::vector<UndoFile>> DecodeUndoRecord(std::string_view bytes) {
  if (bytes.size() < kMarker.size() + 16 || !bytes.starts_with(kMarker)) return std::nullopt;
  Reader sum{bytes.substr(bytes.size() - 8)};
  if (sum.Number() != Checksum(bytes.substr(0, bytes.size() - 8))) return std::nullopt;
  Reader reader{bytes.substr(kMarker.size(), bytes.size() - kMarker.size() - 8)};
  const std::uint64_t count = reader.Number();
  std::vector<UndoFile> files;
  // A count larger than the pieces present makes Piece fail, which ends the loop.
  for (std::uint64_t i = 0; reader.ok && i < count; ++i) {
    UndoFile file;
    file.path = Text(reader.Piece());
    file.nativePath = std::string(reader.Piece());
    file.before = Bytes(reader.Piece());
    file.after = Bytes(reader.Piece());
    files.push_back(std::move(file));
  }
  // Bytes left over after the counted files also refuse the record.
  if (!reader.ok || !reader.rest.empty()) return std::nullopt;
  return files;
}

std::string DefaultUndoFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/card-browser/undo";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/card-browser/undo";
  return {};
}

UndoRecordWritten WriteUndoRecord(const std::string& folder, const std::vector<UndoFile>& files) {
  UndoRecordWritten written;
  // An empty folder name, which DefaultUndoFolder gives when it finds no home, is refused, as is a
  // folder that cannot be made.
  if (folder.empty() || !platform::MakeFolders(folder)) {
    written.error = LocalText("无法建立撤销记录的文件夹：" + folder);
    return written;
  }
  const std::vector<std::uint64_t> numbers = RecordNumbers(folder);
  // One past the highest number present, or 1. With records 3 and 4 the new one is 5; after
  // UndoNewest removes the newest, its number is given out again.
  const std::uint64_t number = numbers.empty() ? 1 : numbers.back() + 1;
  if (const auto error = platform::ReplaceFileAtomically(RecordPath(folder, number), EncodeUndoRecord(files))) {
    written.error = ErrorText(*error);
    return written;
  }
  written.number = number;
  // Pruning runs only once the new record is on disk. With 50 older records plus the new one, the
  // loop removes only numbers[0], keeping 50.
  for (std::size_t i = 0; i + kRecordsKept < numbers.size() + 1; ++i)
    platform::RemoveFile(RecordPath(folder, numbers[i]));
  return written;
}

std::optional<UndoRecord> NewestUndoRecord(const std::string& folder) {
  std::vector<std::uint64_t> numbers = RecordNumbers(folder);
  // A record that cannot be read or decoded is passed over, so a torn newest record leaves the one
  // before it reachable.
  for (auto at = numbers.rbegin(); at != numbers.rend(); ++at) {
    const std::optional<std::string> bytes = platform::ReadFileUpTo(RecordPath(folder, *at), kMostRecordBytes);
    if (!bytes) continue;
    if (std::optional<std::vector<UndoFile>> files = DecodeUndoRecord(*bytes))
      return UndoRecord{*at, std::move(*files)};
  }
  return std::nullopt;
}

void RemoveUndoRecord(const std::string& folder, std::uint64_t number) {
  platform::RemoveFile(RecordPath(folder, number));
}

UndoOutcome UndoNewest(const std::string& folder) {
  UndoOutcome outcome;
  const std::optional<UndoRecord> record = NewestUndoRecord(folder);
  if (!record) return outcome;
  outcome.empty = false;
  outcome.number = record->number;
  std::vector<platform::FileReplacement> replacements;
  std::vector<std::size_t> replaced;
  for (const UndoFile& file : record->files) {
    FileOutcome& result = outcome.files.emplace_back();
    result.path = file.path;
    const std::optional<std::string> now = platform::ReadFileUpTo(file.nativePath, kMostRecordBytes);
    // A file whose recorded old and new bytes are equal is not rewritten; it falls through to the
    // next case.
    if (now && *now == file.after.view() && file.after != file.before) {
      replaced.push_back(outcome.files.size() - 1);
      replacements.push_back({file.nativePath, file.before.view()});
    } else if (now && *now == file.before.view()) {
      result.reason = LocalText("已是原来的内容");
    } else {
      // Changed since the record, or gone: left untouched, so a later edit is never overwritten.
      result.reason = LocalText(now ? "写入后又被改过，未撤销" : "文件已不存在，未撤销");
    }
  }
  // errors lines up with replacements, and replaced maps each of them back to its place in
  // outcome.files.
  const platform::BatchReplaceResult written = platform::ReplaceFilesAtomically(replacements);
  bool failed = false;
  for (std::size_t i = 0; i < replaced.size(); ++i) {
    FileOutcome& result = outcome.files[replaced[i]];
    if (written.errors[i]) {
      result.outcome = WriteOutcome::kFailed;
      result.reason = ErrorText(*written.errors[i]);
      failed = true;
    } else {
      result.outcome = WriteOutcome::kWritten;
    }
  }
  // After a failure the record stays, so the undo can be tried again. Otherwise it is removed even
  // when every file was skipped, so the next undo reaches the record before.
  if (!failed) RemoveUndoRecord(folder, record->number);
  return outcome;
}

}  // namespace cb
