// Translations exchanged with PO files, the translators' common format: one
// entry per card, its context "<role>/<number>", its msgid the English
// source and its msgstr the translation, all in UTF-8.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/types.h"
#include "keep/card_texts.h"
#include "keep/write_batch.h"

namespace cb {

// A machine translation the window holds for the card, when it has one.
using MachineTranslationOf = std::function<std::optional<Text>(const CardText&)>;

struct PoExportOutcome {
  std::size_t entries = 0;  // written to the file
  std::size_t stored = 0;   // of which with a stored translation
  std::size_t machine = 0;  // of which with a machine translation (marked fuzzy)
  // Cards left out, each "<role>/<number>：<why>" (936).
  std::vector<Text> leftOut;
  // Why the file was not written (936); empty when it was.
  Text error;
};

// Writes the cards to the PO file (replacing it whole): the stored
// translation as msgstr, else the machine translation marked fuzzy, else
// empty; the role and the card's name as extracted comments. A msgstr whose
// leading or trailing newline differs from its msgid's is given the msgid's,
// as gettext's tools demand; import reads such a msgstr back as the
// translation it came from. Cards without a source are left out (an empty
// msgid is the PO header).
PoExportOutcome ExportPo(const std::vector<CardText>& cards, const std::string& nativePoPath,
                         const MachineTranslationOf& machine = {});

enum class ImportStatus {
  kChange,         // will be written
  kUnchanged,      // the file holds this translation already
  kUntranslated,   // empty msgstr
  kFuzzySkipped,   // marked fuzzy and fuzzy entries not taken
  kSourceChanged,  // the msgid is no longer the file's source
  kNoSuchCard,     // no description file for the context
  kRefused,        // the translation cannot be stored (reason says why)
};

struct ImportItem {
  Text place;  // "<role>/<number>", 936
  Text path;   // the description file, when found
  Text now;    // its translation now (936)
  Text after;  // the translation it would hold
  ImportStatus status = ImportStatus::kUnchanged;
  Text reason;  // 936, for the statuses that skip
};

struct ImportPlan {
  std::vector<ImportItem> items;      // one per PO entry, in file order
  std::vector<PlannedWrite> writes;   // the kChange items' files, for ExecuteWrites
  Text error;  // the PO file could not be read (936); then nothing else
};

// Reads the PO file and matches its entries to the cards by context: the
// preview of what an import would change and the writes that do it.
// Nothing is written here.
ImportPlan PlanPoImport(const std::string& nativePoPath, const std::vector<CardText>& cards,
                        bool takeFuzzy = false);

}  // namespace cb
