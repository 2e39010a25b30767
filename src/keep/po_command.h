// The command line's PO exchange, run instead of the window:
//   card-browser --export-po FILE [FOLDER]
//   card-browser --import-po FILE [FOLDER] [--fuzzy]
// FOLDER is a data folder (holding "Configuration") or a "Configuration"
// folder; without it, the data beside the program.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/types.h"

namespace cb {

// The "Configuration" folder for FOLDER as typed (936; empty when none was
// given): the window's own rule; nothing when there is no such folder.
using ConfigurationFolderOf = std::function<std::optional<Text>(const Text& folder)>;

// True when the arguments (after the program's name) ask for a PO command.
bool IsPoCommand(const std::vector<std::string>& arguments);

// Runs the PO command the arguments (after the program's name) name: a
// one-line summary on `out`, each card skipped or failed and every error on
// `err` (UTF-8). An import keeps its undo record in `undoFolder` (see
// DefaultUndoFolder). Exit status: 0 all well; 1 when the PO file could not
// be read or written or some cards failed or were skipped (untranslated
// entries, and fuzzy ones without --fuzzy, are counted, not failures);
// 2 for a bad command line or a FOLDER without data.
int RunPoCommand(const std::vector<std::string>& arguments, const ConfigurationFolderOf& configurationOf,
                 const std::string& undoFolder, std::ostream& out, std::ostream& err);

}  // namespace cb
