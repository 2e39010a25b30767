/*
 * Builds the disk store's keys and the content prints they rest on. A picture key joins a fixed
 * header, the content's hex fingerprint, its length, the drawing numbers and the format tag.
 * Content gets its print in one of three ways: from bytes in memory, from a file read in 1 MiB
 * pieces by ContentPrintOfFile, or by PrintedFileReader while a caller reads the file. The print
 * is seeded with the whole length before any byte, so the length must be known first.
 */
#include "files/store_keys.h"

#include <algorithm>
#include <string>

#include "files/fingerprint.h"
#include "platform/sys/file.h"
#include "platform/sys/native_path.h"

namespace cb {
namespace {

// Big enough that reading costs few calls, small enough to stay in cache.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

}  // namespace

Bytes PictureStoreKey(std::string_view fileContent, const PictureDrawing& drawing,
                      std::string_view formatTag) {
  return PictureStoreKey(ContentPrint{FingerprintOf(fileContent), fileContent.size()}, drawing, formatTag);
}

std::optional<ContentPrint> ContentPrintOfFile(const Text& path, std::uint64_t shortest) {
  if (path.empty()) return std::nullopt;
  std::optional<FingerprintPieces> pieces;
  std::uint64_t length = 0;
  const bool read = platform::ReadRegularFileInPieces(
      platform::NativePath(path.view()), kPieceBytes,
      [&](std::uint64_t size) {
        // The size arrives before any piece, so the print is seeded with it. Returning false for a
        // file shorter than shortest stops the read before any piece arrives.
        length = size;
        pieces.emplace(size);
        return size >= shortest;
      },
      [&](std::string_view piece) { pieces->Add(piece); });
  if (!read) return std::nullopt;
  return ContentPrint{pieces->Finish(), length};
}

PrintedFileReader::PrintedFileReader(const Text& path)
    : file_(path.empty() ? std::string() : platform::NativePath(path.view())) {
  // pieces_ exists only when the file opened; Read and Finish treat its absence as not open.
  if (file_.open()) pieces_.emplace(file_.size());
}

std::int64_t PrintedFileReader::Read(char* into, std::size_t most) {
  if (!pieces_ || failed_) return -1;
  // A file that grew since it was opened counts only up to its size then.
  most = static_cast<std::size_t>(std::min<std::uint64_t>(most, file_.size() - read_));
  if (most == 0) return 0;
  const std::int64_t n = file_.Read(into, most);
  if (n < 0) {
    failed_ = true;
    return -1;
  }
  pieces_->Add(std::string_view(into, static_cast<std::size_t>(n)));
  read_ += static_cast<std::uint64_t>(n);
  return n;
}

std::optional<ContentPrint> PrintedFileReader::Finish() {
  if (!pieces_) return std::nullopt;
  char piece[64 * 1024];
  std::int64_t n = 0;
  while ((n = Read(piece, sizeof piece)) > 0) {
  }
  // The print was seeded with the size at open, so the bytes read must match it. A file that
  // shrank from 100 to 90 bytes leaves read_ at 90, and gives nothing.
  if (n < 0 || read_ != file_.size()) return std::nullopt;
  const Fingerprint print = pieces_->Finish();
  // Resetting makes later Read calls return -1 and a second Finish give nothing.
  pieces_.reset();
  return ContentPrint{print, read_};
}

Bytes PictureStoreKey(const ContentPrint& content, const PictureDrawing& drawing,
                      std::string_view formatTag) {
  // The tag comes last, so no field can take a part of another.
  std::string key = "picture\n" + HexOf(content.print) + "\n" +
                    std::to_string(content.length) + "\n" + std::to_string(drawing.width) +
                    "x" + std::to_string(drawing.height) + "\n" +
                    std::to_string(drawing.ratioThousandths) + "\n" +
                    std::to_string(drawing.aspect) + "\n";
  key += formatTag;
  return Bytes(std::move(key));
}

Bytes TranslationStoreKey(std::string_view serviceAddress, std::string_view sourceText) {
  // The address length marks where the address ends. "a" with "bc" gives "1\nabc", but "ab" with
  // "c" gives "2\nabc", so the two keys differ.
  std::string key = "translation\n" + std::to_string(serviceAddress.size()) + "\n";
  key += serviceAddress;
  key += sourceText;
  return Bytes(std::move(key));
}

}  // namespace cb
