// Keys of the disk store (see disk_store.h) for the two kinds of work it
// keeps.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/types.h"
#include "files/fingerprint.h"
#include "platform/sys/file.h"

namespace cb {

// How a picture is drawn, as plain numbers: the box in logical pixels, the
// screen's device pixel ratio in thousandths, and the aspect mode's number
// (Qt::AspectRatioMode).
struct PictureDrawing {
  int width = 0;
  int height = 0;
  int ratioThousandths = 1000;
  int aspect = 0;
};

// The key of a picture made from a file's whole content for one drawing,
// kept in the form named by formatTag (which changes when that form does).
// The content counts by a fingerprint of every byte and its length, not by
// the file's name or time: copies of a file share an entry, an edited file
// never finds the old one.
Bytes PictureStoreKey(std::string_view fileContent, const PictureDrawing& drawing,
                      std::string_view formatTag);

// A whole file's content as keys count it: its fingerprint and length.
struct ContentPrint {
  Fingerprint print;
  std::uint64_t length = 0;
};

// The file's (936 path) content print, read in pieces so that a big file is
// never held whole; nothing when it cannot be read or is shorter than
// shortest bytes (then not read at all).
std::optional<ContentPrint> ContentPrintOfFile(const Text& path, std::uint64_t shortest);

// A file (936 path) read once from start to end, printed as it is read, so
// that what is made from its bytes can be keyed by exactly the bytes it was
// made from without the file being held whole. Reads stop at the size the
// file had when opened; a file that cannot be opened (as ReadWholeFile
// refuses it) is not open() and gives -1.
class PrintedFileReader {
 public:
  explicit PrintedFileReader(const Text& path);

  bool open() const { return file_.open(); }
  std::uint64_t size() const { return file_.size(); }
  // Up to `most` of the next bytes into `into`, printed: how many came, 0 at
  // the end, -1 on a read error or when not open.
  std::int64_t Read(char* into, std::size_t most);
  // Reads and prints what is left, then the print of every byte read; nothing
  // after a read error or when the file ended short of its size (it shrank).
  std::optional<ContentPrint> Finish();

 private:
  platform::RegularFileReader file_;
  std::optional<FingerprintPieces> pieces_;
  std::uint64_t read_ = 0;
  bool failed_ = false;
};

// PictureStoreKey(content, ...) for a content known by its print.
Bytes PictureStoreKey(const ContentPrint& content, const PictureDrawing& drawing,
                      std::string_view formatTag);

// The key of the translation a service gave for a source text: the service's
// address and the exact text, neither able to run into the other.
Bytes TranslationStoreKey(std::string_view serviceAddress, std::string_view sourceText);

}  // namespace cb
