// Searching a folder for entries whose names match a wildcard pattern.
//
// Entry attributes are Windows-style bits derived from POSIX file modes:
//   1  read-only  the owner may not write the entry
//   2  hidden     the name begins with "." (but is not "." or "..")
//   4  system     a socket, device or FIFO
//   16 folder     a directory (symbolic links are followed)
//   32 archive    a regular file
// so every folder carries 16, every regular file 32, and a dangling link none
// of 4, 16 or 32.
#pragma once

#include <memory>
#include <optional>

#include "base/types.h"

namespace cb {

inline constexpr int kAttributeReadOnly = 1;
inline constexpr int kAttributeHidden = 2;
inline constexpr int kAttributeSystem = 4;
inline constexpr int kAttributeFolder = 16;
inline constexpr int kAttributeArchive = 32;

// The state of one folder search: empty, or holding an open folder and the
// name pattern. Move-only; destroying it ends the search.
class FileSearch {
 public:
  FileSearch();
  ~FileSearch();
  FileSearch(FileSearch&& other) noexcept;
  FileSearch& operator=(FileSearch&& other) noexcept;
  FileSearch(const FileSearch&) = delete;
  FileSearch& operator=(const FileSearch&) = delete;

  // True while the search holds an open folder.
  bool active() const { return state_ != nullptr; }

  struct State;

 private:
  friend Text FindFile(const Text&, std::optional<int>, FileSearch&);
  friend void EndFileSearch(FileSearch&);
  std::unique_ptr<State> state_;
};

// A non-empty pattern (folder + "/" + a name with "*" and "?"; no "/" means
// the current folder) ends any search held in `search` and starts a new one;
// an empty pattern continues the held search. Returns the bare name of the
// next accepted entry, or the empty text at the end, when the folder cannot
// be opened, or when `search` is empty; at the end `search` is emptied.
//
// The folder is found under its UTF-8 or its raw 936 name, level by level
// (NativePath). Names are matched as 936 texts ("*.*" matches every name, a
// "?" matches one character, ASCII letters match either case). A UTF-8 name
// comes back converted, a name that is only valid as 936 as it is, and any
// other with "?" for what 936 cannot hold (FileNameTo936). Entries come "."
// and ".." first, then in NTFS order: by the upper-cased UTF-16 form of the
// name, unit by unit, whatever order the file system keeps. Accepted: with no mask, every
// entry that is not a folder; with a mask, m = mask & 0x37: when m is 0 only
// entries whose attribute word is 0, otherwise entries sharing a bit with m.
Text FindFile(const Text& pattern, std::optional<int> mask, FileSearch& search);

// Ends the search held in `search`; an empty search is left as it is.
void EndFileSearch(FileSearch& search);

}  // namespace cb
