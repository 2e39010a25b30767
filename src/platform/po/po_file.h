// PO files read and written through GNU gettext's own library, so that what
// is written is what gettext's tools read. Every string here is UTF-8; paths
// are as the file system names them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cb::platform {

struct PoEntry {
  std::string context;  // msgctxt; empty when the entry has none
  std::string source;   // msgid
  std::string translation;  // msgstr
  bool fuzzy = false;
  // The "#." lines, joined with "\n".
  std::string extractedComments;
};

struct PoRead {
  // The entries in file order, the header and obsolete entries left out.
  std::vector<PoEntry> entries;
  // The header entry's charset, as its Content-Type names it.
  std::string charset;
  // The library's complaints; the entries are not to be trusted when any
  // came.
  std::vector<std::string> errors;
};

// The entries of the PO file.
PoRead ReadPoFile(const std::string& nativePath);

// Writes the header (msgstr of the empty msgid) and the entries as a PO
// file, replacing any file of that name as a whole (a new file beside it,
// flushed, renamed over it). Nothing on success; the library's or the
// system's complaint otherwise, the old file then untouched.
std::optional<std::string> WritePoFile(const std::string& nativePath, const std::string& header,
                                       const std::vector<PoEntry>& entries);

}  // namespace cb::platform
