#include "files/find_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/local.h"
#include "testing/temp_folder.h"

namespace cb {
namespace {

// Every name a search gives until its end, the first call with the pattern.
std::vector<Text> AllNames(const Text& pattern, std::optional<int> mask) {
  std::vector<Text> names;
  FileSearch search;
  for (Text name = FindFile(pattern, mask, search); !name.empty();
       name = FindFile(Text(), mask, search)) {
    names.push_back(name);
    if (names.size() > 100) break;
  }
  EXPECT_FALSE(search.active());
  return names;
}

std::vector<Text> Sorted(std::vector<Text> names) {
  std::sort(names.begin(), names.end(),
            [](const Text& a, const Text& b) { return a.bytes() < b.bytes(); });
  return names;
}

class FindFileTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_.MakeFolder("Alpha");
    folder_.MakeFolder("Beta");
    folder_.Write("one.txt", "1");
    folder_.Write("two.jpg", "2");
    folder_.Write("three", "3");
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
  EXPECT_EQ(FindFile(Pattern("*.*"), 16, search), Text("."));
  EXPECT_TRUE(search.active());
  EXPECT_EQ(FindFile(Text(), 16, search), Text(".."));
  std::vector<Text> folders{FindFile(Text(), 16, search), FindFile(Text(), 16, search)};
  EXPECT_EQ(Sorted(folders), (std::vector<Text>{"Alpha", "Beta"}));
  EXPECT_EQ(FindFile(Text(), 16, search), Text());
  EXPECT_FALSE(search.active());
  EXPECT_EQ(FindFile(Text(), 16, search), Text());
}

TEST_F(FindFileTest, NoMaskGivesOnlyTheFiles) {
  EXPECT_EQ(Sorted(AllNames(Pattern("*.*"), std::nullopt)),
            (std::vector<Text>{"one.txt", "three", "two.jpg"}));
}

TEST_F(FindFileTest, MaskRulesFollowTheAttributeBits) {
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
  EXPECT_EQ(AllNames(Pattern("a*.txt"), std::nullopt), (std::vector<Text>{"a??.txt"}));
}

TEST_F(FindFileTest, ANewPatternReplacesTheHeldSearch) {
  FileSearch search;
  EXPECT_EQ(FindFile(Pattern("*.*"), 16, search), Text("."));
  EXPECT_EQ(FindFile(Pattern("*.jpg"), std::nullopt, search), Text("two.jpg"));
  EXPECT_EQ(FindFile(Text(), std::nullopt, search), Text());
}

TEST_F(FindFileTest, EndFileSearchEmptiesTheSearch) {
  FileSearch search;
  EndFileSearch(search);  // an empty search: nothing happens
  EXPECT_EQ(FindFile(Pattern("*.*"), 16, search), Text("."));
  EndFileSearch(search);
  EXPECT_FALSE(search.active());
  EXPECT_EQ(FindFile(Text(), 16, search), Text());
  EndFileSearch(search);
}

TEST_F(FindFileTest, UnsearchablePatternsGiveTheEmptyNameAtOnce) {
  const Text patterns[] = {Text(root_.bytes() + "/missing/*.*"), Pattern(""),
                           Text(root_.bytes() + "/one.txt/*")};
  for (const auto& pattern : patterns) {
    FileSearch search;
    EXPECT_EQ(FindFile(pattern, 16, search), Text()) << pattern;
    EXPECT_FALSE(search.active());
  }
  FileSearch never;
  EXPECT_EQ(FindFile(Text(), std::nullopt, never), Text());
}

TEST_F(FindFileTest, SearchesMoveWithTheirState) {
  FileSearch first;
  EXPECT_EQ(FindFile(Pattern("*.*"), 16, first), Text("."));
  FileSearch second = std::move(first);
  EXPECT_EQ(FindFile(Text(), 16, second), Text(".."));
}

}  // namespace
}  // namespace cb
