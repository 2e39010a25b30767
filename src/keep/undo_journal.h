// The undo journal: before files are replaced, a record of every file's old
// and new bytes is put on the disk, so that the change can be taken back
// even after a crash. Each record is its own file "<number>.undo" in the
// journal folder, written through a new file that is flushed and renamed
// into place: a record is there whole or not at all, and a kill at any
// moment leaves the previous records and at most one more, complete.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "keep/write_outcome.h"

namespace cb {

struct UndoFile {
  Text path;               // 936, for showing
  std::string nativePath;  // as the file system names it
  Bytes before;
  Bytes after;
};

struct UndoRecord {
  std::uint64_t number = 0;
  std::vector<UndoFile> files;
};

// The record's bytes: a marker, the files with their lengths, and a check
// sum over all of it.
std::string EncodeUndoRecord(const std::vector<UndoFile>& files);
// The files of the bytes EncodeUndoRecord gave; nothing for anything torn,
// cut or changed.
std::optional<std::vector<UndoFile>> DecodeUndoRecord(std::string_view bytes);

// The folder the window and the command line keep their journal in:
// $XDG_STATE_HOME/card-browser/undo, or ~/.local/state/card-browser/undo
// when that variable is unset or not absolute; empty when neither can be
// found.
std::string DefaultUndoFolder();

struct UndoRecordWritten {
  std::optional<std::uint64_t> number;
  Text error;  // 936, when not written
};

// Puts a new record of the files into the folder (made when missing),
// numbered after the newest, on the disk before this returns; the oldest
// records beyond the last 50 are removed.
UndoRecordWritten WriteUndoRecord(const std::string& folder, const std::vector<UndoFile>& files);

// The newest record that reads back whole; nothing when there is none.
std::optional<UndoRecord> NewestUndoRecord(const std::string& folder);

// Removes the numbered record.
void RemoveUndoRecord(const std::string& folder, std::uint64_t number);

struct UndoOutcome {
  // Nothing to undo: no record in the folder.
  bool empty = true;
  std::uint64_t number = 0;
  // One per file of the record: written (the old bytes are back), skipped
  // (already old, or changed since and left alone, with the reason), failed.
  std::vector<FileOutcome> files;
};

// Takes back the newest record: each file whose bytes are still the new
// ones gets its old bytes back (atomically, as it was written); a file with
// other bytes is reported and not touched. The record is removed unless a
// write failed, so that the next undo reaches the one before.
UndoOutcome UndoNewest(const std::string& folder);

}  // namespace cb
