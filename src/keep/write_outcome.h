// What became of one file of a batch write or an undo.
#pragma once

#include <cstddef>
#include <vector>

#include "base/types.h"

namespace cb {

enum class WriteOutcome { kWritten, kSkipped, kFailed };

struct FileOutcome {
  Text path;  // 936
  WriteOutcome outcome = WriteOutcome::kSkipped;
  Text reason;  // 936; empty for a written file
};

// How many of the outcomes are of the kind.
std::size_t CountOutcomes(const std::vector<FileOutcome>& files, WriteOutcome kind);

}  // namespace cb
