/*
 * Table test of PathJoin. The cases cover a folder that already ends in "/", the root, an empty
 * name, an empty folder (which gives "/" before the name), and a relative folder.
 */
#include "files/path_join.h"

#include <gtest/gtest.h>

#include <string_view>

namespace cb {
namespace {

TEST(PathJoin, OneSeparatorBetweenFolderAndName) {
  struct Case {
    std::string_view folder;
    std::string_view name;
    std::string_view path;
  };
  const Case cases[] = {
      {"/data/Configuration", "Alpha", "/data/Configuration/Alpha"},
      {"/data/", "Configuration", "/data/Configuration"},
      {"/", "Configuration", "/Configuration"},
      {"/data", "", "/data/"},
      {"", "x", "/x"},
      {"relative", "x.jpg", "relative/x.jpg"},
      // A folder ending in a two-byte character: its second byte is not "/".
      {"/\xBD\xC7\xC9\xAB", "\xBF\xA8\xC5\xC6" "1", "/\xBD\xC7\xC9\xAB/\xBF\xA8\xC5\xC6" "1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PathJoin(Text(c.folder), Text(c.name)), Text(c.path)) << c.folder << " + " << c.name;
}

}  // namespace
}  // namespace cb
