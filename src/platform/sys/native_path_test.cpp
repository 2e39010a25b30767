#include "platform/sys/native_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage/codepage.h"
#include "testing/temp_folder.h"

namespace cb::platform {
namespace {

namespace fs = std::filesystem;

// A folder tree whose names are UTF-8 at some levels and raw 936 at others,
// as data sets made on Windows arrive.
using Levels = std::vector<std::pair<std::string, bool>>;

class NativePathTest : public testing::Test {
 protected:
  // Folders down from the temporary folder, each name spelled in UTF-8 or,
  // where its flag says so, in raw 936; the last level a file when `file`.
  fs::path Make(const Levels& levels, bool file) {
    fs::path path = temp_.path();
    std::size_t left = levels.size();
    for (const auto& [name, raw] : levels) {
      path /= fs::path(raw ? Utf8To936(name) : name);
      if (--left > 0 || !file) fs::create_directories(path);
    }
    if (file) std::ofstream(path, std::ios::binary) << "x";
    return path;
  }
  // The 936 text of a path below the temporary folder.
  std::string Text936(const std::string& below) const {
    return Utf8To936(temp_.path().string() + "/" + below);
  }

  testsupport::TempFolder temp_;
};

TEST_F(NativePathTest, EachLevelUnderItsUtf8OrItsRawName) {
  const struct {
    const char* what;
    Levels levels;
    bool file;
  } cases[] = {
      {"UTF-8 throughout", {{"剑圣", false}, {"卡牌1.jpg", false}}, true},
      {"raw throughout", {{"月之女祭司", true}, {"卡牌1.jpg", true}}, true},
      {"UTF-8 folder, raw file", {{"Paladin", false}, {"卡牌2.jpg", true}}, true},
      {"raw folder, UTF-8 file", {{"圣骑", true}, {"卡牌3.jpg", false}}, true},
      {"raw, UTF-8, raw", {{"配置", true}, {"角色", false}, {"卡牌4.jpg", true}}, true},
      {"a raw folder", {{"空的", true}}, false},
  };
  for (const auto& c : cases) {
    const fs::path made = Make(c.levels, c.file);
    std::string below;
    for (const auto& [name, raw] : c.levels) below += (below.empty() ? "" : "/") + name;
    EXPECT_EQ(NativePath(Text936(below)), made.string()) << c.what;
  }
}

TEST_F(NativePathTest, Utf8WinsWhenBothNamesExist) {
  Make({{"双", true}, {"a", false}}, true);
  const fs::path utf8 = Make({{"双", false}, {"b", false}}, true);
  EXPECT_EQ(NativePath(Text936("双/b")), utf8.string());
  // The UTF-8 folder lacks "a": the search does not go back to the raw one.
  EXPECT_EQ(NativePath(Text936("双/a")), (temp_.path() / "双" / "a").string());
}

TEST_F(NativePathTest, MissingOrPlainPathsKeepTheirUtf8Form) {
  Make({{"目录", true}}, false);
  const struct {
    std::string path936;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"relative/plain.txt", "relative/plain.txt"},
      {Utf8To936("没有/卡牌1.jpg"), "没有/卡牌1.jpg"},
      {Text936("没有/目录"), temp_.path().string() + "/没有/目录"},
      // Below a raw folder, a missing name still takes its UTF-8 form.
      {Text936("目录/缺"), temp_.path().string() + "/" + Utf8To936("目录") + "/缺"},
      // "?" from a name 936 cannot hold is found under neither form.
      {Text936("a?b"), temp_.path().string() + "/a?b"},
  };
  for (const auto& c : cases) EXPECT_EQ(NativePath(c.path936), c.expected) << c.path936;
}

TEST_F(NativePathTest, RelativeRawNamesAreFoundFromTheCurrentFolder) {
  Make({{"相对", true}, {"x", false}}, true);
  const fs::path before = fs::current_path();
  fs::current_path(temp_.path());
  const std::string native = NativePath(Utf8To936("相对/x"));
  fs::current_path(before);
  EXPECT_EQ(native, Utf8To936("相对") + "/x");
}

TEST_F(NativePathTest, NamesAreMatchedIgnoringAsciiCaseWhenNoExactNameExists) {
  const std::string g1 = Utf8To936("卡牌1");
  const std::string role = Utf8To936("月之女祭司");
  const struct {
    const char* what;
    std::vector<std::string> onDisk;  // native names below the case's folder, "/" between levels
    std::string asked;                // 936, below the case's folder
    std::string expected;             // native, below the case's folder
  } cases[] = {
      {"UTF-8 file, upper-case extension", {"卡牌1.JPG"}, g1 + ".jpg", "卡牌1.JPG"},
      {"UTF-8 picture beside the run folder", {"1级图标.JPG"}, Utf8To936("1级图标.jpg"), "1级图标.JPG"},
      {"raw 936 file, mixed-case extension", {Utf8To936("卡牌3.Card_Name")},
       Utf8To936("卡牌3.card_name"), Utf8To936("卡牌3.Card_Name")},
      {"every level: folders too", {"Configuration/Necromancer/Necromancer.JPG"},
       "configuration/NECROMANCER/necromancer.jpg", "Configuration/Necromancer/Necromancer.JPG"},
      {"raw folder, UTF-8 file below", {role + "/卡牌2.Jpg"}, role + "/" + Utf8To936("卡牌2.jpg"),
       role + "/卡牌2.Jpg"},
      {"exact name wins over another case", {"卡牌1.jpg", "卡牌1.JPG"}, g1 + ".jpg", "卡牌1.jpg"},
      {"exact name wins, the other way", {"卡牌1.jpg", "卡牌1.JPG"}, g1 + ".JPG", "卡牌1.JPG"},
      {"exact raw name wins", {g1 + ".JPG", g1 + ".jpg"}, g1 + ".JPG", g1 + ".JPG"},
      // Listing order: equal upper-cased, then by their own form ("J" < "j").
      {"first in listing order", {"x.jpG", "X.Jpg", "X.JPG"}, "x.jpg", "X.JPG"},
      {"UTF-8 form before raw in listing order", {"b.TXT", g1 + "b.txt"}, "B.txt", "b.TXT"},
      // 0x81 0x41 and 0x81 0x61 are two characters: the trail byte is not a letter.
      {"raw trail byte compared exactly", {"\x81\x41.txt"}, "\x81\x61.txt",
       Cp936ToUtf8("\x81\x61.txt")},
      {"raw trail byte kept, extension folded", {"\x81\x61.txt"}, "\x81\x61.TXT", "\x81\x61.txt"},
      {"bytes from 0x80 up compared exactly", {"Éclair.jpg"}, Utf8To936("éclair.jpg"), "éclair.jpg"},
      {"not found in any case", {"卡牌1.jpg"}, g1 + ".png", "卡牌1.png"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path folder = temp_.path() / ("case" + std::to_string(++n));
    for (const std::string& name : c.onDisk) {
      const fs::path file = folder / fs::path(name);
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << name;
    }
    EXPECT_EQ(NativePath(Utf8To936(folder.string() + "/") + c.asked),
              folder.string() + "/" + c.expected)
        << c.what;
  }
}

}  // namespace
}  // namespace cb::platform
