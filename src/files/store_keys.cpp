#include "files/store_keys.h"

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
        length = size;
        pieces.emplace(size);
        return size >= shortest;
      },
      [&](std::string_view piece) { pieces->Add(piece); });
  if (!read) return std::nullopt;
  return ContentPrint{pieces->Finish(), length};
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
  std::string key = "translation\n" + std::to_string(serviceAddress.size()) + "\n";
  key += serviceAddress;
  key += sourceText;
  return Bytes(std::move(key));
}

}  // namespace cb
