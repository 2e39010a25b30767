// The environment the end-to-end tests start the built program in: the
// offscreen platform, and settings and caches in folders of the test's own,
// so that no run reads or writes the user's, nor a service address the
// user's environment names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/child_process.h"

namespace cb::e2e {

// XDG_CONFIG_HOME and XDG_CACHE_HOME under `home` (made here), and
// CARD_BROWSER_TRANSLATION_URL set to `serviceUrl` or removed.
inline std::vector<std::string> ProgramEnvironment(const std::filesystem::path& home,
                                                   const std::optional<std::string>& serviceUrl = {}) {
  const auto config = home / "config";
  const auto cache = home / "cache";
  std::filesystem::create_directories(config);
  std::filesystem::create_directories(cache);
  return testsupport::EnvironmentWith({{"QT_QPA_PLATFORM", "offscreen"},
                                       {"XDG_CONFIG_HOME", config.string()},
                                       {"XDG_CACHE_HOME", cache.string()},
                                       {"CARD_BROWSER_TRANSLATION_URL", serviceUrl}});
}

// Where the program started with ProgramEnvironment(home) keeps what the
// user chose in its window.
inline std::filesystem::path SettingsFileIn(const std::filesystem::path& home) {
  return home / "config" / "card-browser" / "card-browser.conf";
}

}  // namespace cb::e2e
