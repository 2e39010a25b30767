// Data sets for the keep tests: roles of sixteen description files in a
// temporary "Configuration" folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "text/local.h"

namespace cb::keeptest {

// The description file of card n of the role (names as the file system holds them).
inline std::filesystem::path CardFile(const std::filesystem::path& configuration,
                                      const std::string& role, int n) {
  return configuration / role / (LocalText("卡牌").bytes() + std::to_string(n) + ".card_description");
}

inline void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace cb::keeptest
