// Storing new description bytes into many files at once: each file checked
// against the bytes it was read with, an undo record put on the disk first,
// then all written through atomic replacement.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/types.h"
#include "keep/write_outcome.h"

namespace cb {

struct PlannedWrite {
  Text path;               // 936, for showing
  std::string nativePath;  // the file's name as the file system holds it
  Bytes before;            // as read when the change was made
  Bytes after;
};

// How many files are written of how many; false cancels the batch, which is
// then only possible before any file is replaced.
using BatchProgress = std::function<bool(std::size_t done, std::size_t total)>;

struct BatchOutcome {
  // One per planned write, in order.
  std::vector<FileOutcome> files;
  // Cancelled through the progress callback: nothing was replaced.
  bool cancelled = false;
  // The undo record that takes the batch back, when a file was written.
  std::optional<std::uint64_t> undoRecord;
};

// Writes the planned files: each is read again and skipped, named as
// "changed on disk since read", when its bytes are no longer `before`; a
// file whose new bytes equal its old ones is skipped as unchanged. The rest
// are recorded in the undo journal in `undoFolder` (nothing is written when
// that fails) and then replaced as one batch; a failed file keeps its old
// bytes and names its reason.
BatchOutcome ExecuteWrites(const std::vector<PlannedWrite>& writes, const std::string& undoFolder,
                           const BatchProgress& progress = {});

}  // namespace cb
