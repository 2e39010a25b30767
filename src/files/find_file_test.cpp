/*
 * Tests of FindFile and FileSearch on a fresh temporary folder. Each test builds some entries,
 * then runs a search: one FindFile call with a pattern, then calls with the empty text until the
 * empty name comes. FindFileTest covers the mask rules, wildcards, a new pattern replacing a held
 * search, ending a search, folders that cannot be searched, and moves. WindowsNamesTest makes
 * names that are UTF-8, raw 936 bytes or valid in neither, then checks the names given back, how
 * the pattern's folder is found, and the NTFS order.
 */
#include "files/find_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "text/local.h"

namespace cb {
namespace {

// Every name a search gives until its end, the first call with the pattern.
std::vector<Text> AllNames(const Text& pattern, std::optional<int> mask) {
  std::vector<Text> names;
  FileSearch search;
  for (Text name = FindFile(pattern, mask, search); !name.empty();
       name = FindFile(Text(), mask, search)) {
    names.push_back(name);
    // The cap stops a search that never ends from looping forever; every fixture holds far fewer
    // than 100 entries.
    if (names.size() > 100) break;
  }
  // Reaching the empty name must also empty the search, so a later continue call cannot resume it.
  EXPECT_FALSE(search.active());
  return names;
}

// Sorting by raw bytes lets a test compare names without relying on the order the search gives
// them in.
std::vector<Text> Sorted(std::vector<Text> names) {
  std::sort(names.begin(), names.end(),
            [](const Text& a, const Text& b) { return a.bytes() < b.bytes(); });
  return names;
}

class FindFileTest : public testing::Test {
 protected:
  // "three" has no dot, so the cases for "*.*" and "three.*" show that a name without an extension
  // still matches.
  void SetUp() override {
    folder_.MakeFolder("Alpha");
    folder_.MakeFolder("Beta");
    folder_.Write("one.txt", "1");
    folder_.Write("two.jpg", "2");
    folder_.Write("three", "3");
    // The folder path is turned into 936 text, so every pattern built from it is a 936 text, as
    // FindFile expects.
    root_ = LocalText(folder_.path().string());
  }
  Text Pattern(std::string_view name) const {
    return Text(root_.bytes() + "/" + std::string(name));
  }

  testsupport::TempFolder folder_;
  Text root_;
};

TEST_F(FindFileTest, FolderMaskGivesDotsThenTheSubFoldersThenTheEnd) {
  FileSearch search;
  // "." comes first even though nothing in the pattern picks it out; it carries the folder bit.
  EXPECT_EQ(FindFile(Pattern("*.*"), 16, search), Text("."));
  EXPECT_TRUE(search.active());
  EXPECT_EQ(FindFile(Text(), 16, search), Text(".."));
  // The two sub-folders are read as a pair and sorted, so this test does not depend on their
  // order.
  std::vector<Text> folders{FindFile(Text(), 16, search), FindFile(Text(), 16, search)};
  EXPECT_EQ(Sorted(folders), (std::vector<Text>{"Alpha", "Beta"}));
  // At the end the search gives the empty name and empties itself; one more continue call on it
  // also gives the empty name.
  EXPECT_EQ(FindFile(Text(), 16, search), Text());
  EXPECT_FALSE(search.active());
  EXPECT_EQ(FindFile(Text(), 16, search), Text());
}

// With no mask, every folder is left out, "." and ".." included.
TEST_F(FindFileTest, NoMaskGivesOnlyTheFiles) {
  EXPECT_EQ(Sorted(AllNames(Pattern("*.*"), std::nullopt)),
            (std::vector<Text>{"one.txt", "three", "two.jpg"}));
}

TEST_F(FindFileTest, MaskRulesFollowTheAttributeBits) {
  // A leading dot gives ".hidden" bit 2, and mode 0444 gives "locked.txt" bit 1; both also carry
  // 32 as regular files.
  folder_.Write(".hidden", "h");
  const auto readOnly = folder_.Write("locked.txt", "r");
  chmod(readOnly.c_str(), 0444);
  const struct {
    int mask;
    std::vector<Text> expected;
  } cases[] = {
      {32, {".hidden", "locked.txt", "one.txt", "three", "two.jpg"}},
      {2, {".hidden"}},
      {1, {"locked.txt"}},
      {0, {}},
      {64, {}},  // outside 0x37: acts as 0
      {16 | 1, {".", "..", "Alpha", "Beta", "locked.txt"}},
  };
  // Mask 0 finds nothing here: each file carries 32 and each folder 16, so no attribute word is 0.
  // Mask 17 gives the folders plus the one read-only file.
  for (const auto& c : cases) {
    EXPECT_EQ(Sorted(AllNames(Pattern("*"), c.mask)), c.expected) << "mask " << c.mask;
  }
}

TEST_F(FindFileTest, WildcardsMatchNamesAsWindowsDoes) {
  const struct {
    const char* pattern;
    std::vector<Text> expected;
  } cases[] = {
      {"*", {"one.txt", "three", "two.jpg"}},
      {"*.jpg", {"two.jpg"}},
      {"*.JPG", {"two.jpg"}},
      {"???.txt", {"one.txt"}},
      {"??.txt", {}},
      {"t*", {"three", "two.jpg"}},
      {"three.*", {"three"}},
      {"three", {"three"}},
      {"*e*e", {"three"}},
      {"nothing*", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sorted(AllNames(Pattern(c.pattern), std::nullopt)), c.expected) << c.pattern;
  }
}

TEST_F(FindFileTest, ChineseNamesComeBackInCodePage936) {
  folder_.MakeFolder("角色");
  folder_.Write("卡片.jpg", "x");
  folder_.Write("a😀.txt", "x");  // 936 cannot hold the emoji
  EXPECT_EQ(Sorted(AllNames(Pattern("??.jpg"), std::nullopt)),
            (std::vector<Text>{LocalText("卡片.jpg")}));
  EXPECT_EQ(AllNames(Pattern(LocalText("角*").bytes()), 16),
            (std::vector<Text>{LocalText("角色")}));
  // The emoji is two UTF-16 units and 936 holds neither, so it comes back as two "?".
  EXPECT_EQ(AllNames(Pattern("a*.txt"), std::nullopt), (std::vector<Text>{"a??.txt"}));
}

TEST_F(FindFileTest, ANewPatternReplacesTheHeldSearch) {
  FileSearch search;
  EXPECT_EQ(FindFile(Pattern("*.*"), 16, search), Text("."));
  // The new pattern ends the search that had given "."; the jpg search gives its one file, then
  // ends.
  EXPECT_EQ(FindFile(Pattern("*.jpg"), std::nullopt, search), Text("two.jpg"));
  EXPECT_EQ(FindFile(Text(), std::nullopt, search), Text());
}

TEST_F(FindFileTest, EndFileSearchEmptiesTheSearch) {
  FileSearch search;
  // Ending a search three times, before it starts, while it is open and after it is emptied, must
  // never fail.
  EndFileSearch(search);  // an empty search: nothing happens
  EXPECT_EQ(FindFile(Pattern("*.*"), 16, search), Text("."));
  EndFileSearch(search);
  EXPECT_FALSE(search.active());
  EXPECT_EQ(FindFile(Text(), 16, search), Text());
  EndFileSearch(search);
}

TEST_F(FindFileTest, UnsearchablePatternsGiveTheEmptyNameAtOnce) {
  // The three patterns are a folder that does not exist, an empty name after the "/", and a file
  // used as a folder; each must give the empty name at once and leave the search inactive.
  const Text patterns[] = {Text(root_.bytes() + "/missing/*.*"), Pattern(""),
                           Text(root_.bytes() + "/one.txt/*")};
  for (const auto& pattern : patterns) {
    FileSearch search;
    EXPECT_EQ(FindFile(pattern, 16, search), Text()) << pattern;
    EXPECT_FALSE(search.active());
  }
  FileSearch never;
  // A search that was never started gives the empty name on a continue call.
  EXPECT_EQ(FindFile(Text(), std::nullopt, never), Text());
}

TEST_F(FindFileTest, SearchesMoveWithTheirState) {
  FileSearch first;
  EXPECT_EQ(FindFile(Pattern("*.*"), 16, first), Text("."));
  // The open folder moves into `second`, so the search goes on where `first` left it, with "..".
  FileSearch second = std::move(first);
  EXPECT_EQ(FindFile(Text(), 16, second), Text(".."));
}

// Names as a data set made on Windows brings them: UTF-8, raw 936 bytes (an
// archive unpacked as it was) or bytes valid in neither.
class WindowsNamesTest : public testing::Test {
 protected:
  std::filesystem::path Make(const std::string& bytes, bool folder) const {
    // The bytes are used as the path unchanged, so raw 936 names reach the file system as they
    // are.
    const auto path = folder_.path() / std::filesystem::path(bytes);
    if (folder) {
      std::filesystem::create_directory(path);
    } else {
      std::ofstream(path, std::ios::binary) << "x";
    }
    return path;
  }
  // The 936 bytes of a UTF-8 name, for entries stored as raw 936.
  static std::string Raw(std::string_view utf8) { return LocalText(utf8).bytes(); }
  Text Pattern(std::string_view name) const {
    return Text(LocalText(folder_.path().string()).bytes() + "/" + std::string(name));
  }

  testsupport::TempFolder folder_;
};

TEST_F(WindowsNamesTest, UnicodeAndRaw936NamesComeBackAs936AndOthersWithQuestionMarks) {
  Make("剑圣", true);
  Make(Raw("月之女祭司"), true);
  Make(Raw("卡牌1.jpg"), false);
  Make("卡牌2.jpg", false);
  // A byte that fits neither reading comes back as "?", as the expected names show.
  Make("caf\xE9.txt", false);   // Latin-1: neither UTF-8 nor 936
  Make("a\x81", false);         // a lead byte at the end
  Make("b\xF0\x9F\x98\x80", false);  // UTF-8 beyond 936: one "?" per UTF-16 unit
  EXPECT_EQ(AllNames(Pattern("*.*"), 16),
            (std::vector<Text>{".", "..", LocalText("剑圣"), LocalText("月之女祭司")}));
  // The list is not sorted, so it also checks the order: these ASCII names come before the Han
  // ones.
  EXPECT_EQ(AllNames(Pattern("*.*"), std::nullopt),
            (std::vector<Text>{"a?", "b??", "caf?.txt", LocalText("卡牌1.jpg"),
                               LocalText("卡牌2.jpg")}));
  // The names match patterns as the 936 texts they came back as.
  EXPECT_EQ(AllNames(Pattern(Raw("卡牌?.jpg")), std::nullopt),
            (std::vector<Text>{LocalText("卡牌1.jpg"), LocalText("卡牌2.jpg")}));
}

TEST_F(WindowsNamesTest, ThePatternsFolderIsFoundUnderEitherName) {
  const auto raw = Make(Raw("月之女祭司"), true);
  std::ofstream(raw / Raw("卡牌1.jpg")) << "x";
  std::ofstream(raw / "卡牌2.jpg") << "x";
  const auto utf8 = Make("剑圣", true);
  std::ofstream(utf8 / Raw("卡牌3.jpg")) << "x";
  const struct {
    const char* folder;
    std::vector<Text> expected;
  } cases[] = {
      {"月之女祭司", {LocalText("卡牌1.jpg"), LocalText("卡牌2.jpg")}},
      {"剑圣", {LocalText("卡牌3.jpg")}},
  };
  for (const auto& c : cases) {
    // Each folder is named in the pattern by its 936 bytes. It must be found whether it is stored
    // as raw 936 or as UTF-8, and files inside it in either form.
    EXPECT_EQ(AllNames(Pattern(Raw(c.folder) + "/*.jpg"), std::nullopt), c.expected) << c.folder;
  }
}

TEST_F(WindowsNamesTest, EntriesComeInNtfsOrder) {
  // Upper-cased UTF-16 units compared one by one: digits by character, not
  // value; "_" after the letters; case only breaks ties; Latin-1 after ASCII;
  // Han by code point; a raw 936 name by its 936 reading.
  const std::vector<std::string> expected = {
      "10", "9", "A", "a", "apple", "beta", "Card", "ea", "ss", "zeta", "_x",
      "É", "é", "été", "ß", "剑圣", "卡牌1", "卡牌2", "卡牌3",
  };
  // The names are made in a shuffled order, so creation order cannot produce the expected order.
  const std::vector<std::string> made = {
      "été", "卡牌3", "Card", "ß", "zeta", "_x", "9", "a", "É", "ss", "剑圣",
      "apple", "卡牌1", "10", "beta", "é", "ea", "A",
  };
  for (const std::string& name : made) Make(name, true);
  // Made as raw 936 bytes, it must still sort between its UTF-8 neighbours.
  Make(Raw("卡牌2"), true);
  std::vector<Text> want = {".", ".."};
  for (const std::string& name : expected) want.push_back(LocalText(name));
  EXPECT_EQ(AllNames(Pattern("*.*"), 16), want);
}

}  // namespace
}  // namespace cb
