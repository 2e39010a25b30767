#include "app/cards/translation_memory.h"

#include "files/store_keys.h"

namespace cb {
namespace {

// Far above any card's translation: a bigger entry is a miss, never read.
constexpr std::uint64_t kMostTranslationBytes = std::uint64_t{4} << 20;

}  // namespace

TranslationMemory::TranslationMemory(std::string nativeFolder, std::uint64_t maxBytes)
    : store_(std::move(nativeFolder), DiskStoreOptions{.maxBytes = maxBytes}) {}

std::optional<Text> TranslationMemory::Recall(const Text& serviceUrl, const Text& source) {
  if (!enabled()) return std::nullopt;
  std::optional<Bytes> kept = store_.Get(TranslationStoreKey(serviceUrl.view(), source.view()), kMostTranslationBytes);
  // An empty value is never written; one found is not ours to show.
  if (!kept || kept->empty()) return std::nullopt;
  return Text(kept->view());
}

void TranslationMemory::Keep(const Text& serviceUrl, const Text& source, const Text& translation) {
  if (!enabled() || translation.empty()) return;
  store_.Put(TranslationStoreKey(serviceUrl.view(), source.view()), Bytes(translation.view()));
}

void TranslationMemory::Clear() { store_.Clear(); }

std::string TranslationFolderUnder(const std::string& cacheFolder) {
  return cacheFolder.empty() ? std::string() : cacheFolder + "/translations";
}

}  // namespace cb
