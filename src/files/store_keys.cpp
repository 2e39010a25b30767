#include "files/store_keys.h"

#include <string>

#include "files/fingerprint.h"

namespace cb {

Bytes PictureStoreKey(std::string_view fileContent, const PictureDrawing& drawing,
                      std::string_view formatTag) {
  // The tag comes last, so no field can take a part of another.
  std::string key = "picture\n" + HexOf(FingerprintOf(fileContent)) + "\n" +
                    std::to_string(fileContent.size()) + "\n" + std::to_string(drawing.width) +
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
