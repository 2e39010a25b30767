/*
 * Table test of PathTitle: the bytes after the last "/", the whole text when there is none,
 * otherwise empty.
 */
#include "files/path_title.h"

#include <gtest/gtest.h>

#include <string>

#include "text/local.h"

namespace cb {
namespace {

TEST(PathTitle, Table) {
  // A 255-byte title plus its terminator fills the 256-byte buffer exactly; one byte more gives
  // empty.
  const std::string longest(255, 'n');
  const std::pair<Text, Text> cases[] = {
      {"/run/Configuration/Alice", "Alice"},
      {"Configuration/Alice", "Alice"},
      {"Alice", "Alice"},
      {"/run/role.v2", "role.v2"},
      {LocalText("/运行/Configuration/张三"), LocalText("张三")},
      {"/run/Configuration/", Text()},
      {"/", Text()},
      {Text(), Text()},
      {Text("/x/" + longest), Text(longest)},
      {Text("/x/" + longest + "n"), Text()},
  };
  for (const auto& [path, title] : cases) {
    EXPECT_EQ(PathTitle(path), title) << path;
  }
}

}  // namespace
}  // namespace cb
