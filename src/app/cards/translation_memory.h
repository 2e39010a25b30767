// Translations the service gave, remembered on disk when the user asks for
// it, so that a text translated once is shown at once ever after and never
// asked for again.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "base/types.h"
#include "files/disk_store.h"

namespace cb {

// By the service's address and the exact source text (both 936). Off until
// enabled: nothing is then looked up or kept, so requests are exactly as
// without it. Safe on any thread.
class TranslationMemory {
 public:
  // The folder (native path) the translations are kept in; empty: nowhere,
  // so nothing is ever remembered.
  explicit TranslationMemory(std::string nativeFolder,
                             std::uint64_t maxBytes = std::uint64_t{64} << 20);

  void setEnabled(bool enabled) { enabled_.store(enabled); }
  bool enabled() const { return enabled_.load(); }

  // The translation kept for the text from that service; nothing when off.
  std::optional<Text> Recall(const Text& serviceUrl, const Text& source);
  // Keeps a translation received; an empty one (a failed or empty reply) is
  // never kept, nor anything when off.
  void Keep(const Text& serviceUrl, const Text& source, const Text& translation);
  // Forgets every translation kept (whether on or off).
  void Clear();

 private:
  std::atomic<bool> enabled_{false};
  DiskStore store_;
};

// The folder for the translations under the user's cache folder (native;
// empty for empty).
std::string TranslationFolderUnder(const std::string& cacheFolder);

}  // namespace cb
