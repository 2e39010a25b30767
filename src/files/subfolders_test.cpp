/*
 * Builds a temporary tree for each test: four visible folders (one with a Han name), one hidden by
 * a dot, a folder nested inside "a", and three plain files. The tests check which entries are
 * listed, how links count, full paths with or without a trailing separator, sorting that includes
 * earlier items, appending without clearing, and unreadable folders. Two further tests check the
 * search order itself and listing the root from an empty folder text.
 */
#include "files/subfolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/concat.h"
#include "testing/temp_folder.h"
#include "text/local.h"

namespace cb {
namespace {

namespace fs = std::filesystem;

class ListSubfoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name joins the random seed and the test name, so separate runs and tests never share a
    // folder; remove_all then clears anything left from an earlier run.
    root_ = fs::temp_directory_path() /
            ("cb_subfolders_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    for (const char* name : {"b.role", "a", "张三", ".hidden", "c"}) {
      // Names are made from UTF-8 through u8path; "a/nested" below must not appear, since the
      // listing is one level deep.
      fs::create_directories(root_ / fs::u8path(name));
    }
    fs::create_directories(root_ / "a" / "nested");
    // Files, including one named "z" with no extension and one with a leading dot, must never
    // appear in any listing.
    for (const char* name : {"file.txt", "z", ".dotfile"}) std::ofstream(root_ / name) << "x";
    folder_ = Text(root_.string());
  }
  void TearDown() override { fs::remove_all(root_); }

  // Sorts by bytes, so these checks do not depend on the order the search returns.
  static std::vector<Text> Sorted(TextList list) {
    std::sort(list.items().begin(), list.items().end(),
              [](const Text& a, const Text& b) { return a.bytes() < b.bytes(); });
    return list.items();
  }

  fs::path root_;
  Text folder_;
};

TEST_F(ListSubfoldersTest, OnlyFoldersWithoutLeadingDot) {
  TextList list;
  // The four visible folders: a, b.role, c and 张三.
  EXPECT_EQ(ListSubfolders(folder_, list), 4);
  EXPECT_EQ(Sorted(list), (std::vector<Text>{"a", "b.role", "c", LocalText("张三")}));
}

// A role folder may be a link: a link to a folder is one, links to a file
// or to nothing are not.
TEST_F(ListSubfoldersTest, LinksCountByWhatTheyLinkTo) {
  fs::create_directory_symlink(root_ / "a", root_ / "linked-role");
  fs::create_symlink(root_ / "file.txt", root_ / "linked-file");
  fs::create_symlink(root_ / "nowhere", root_ / "dangling");
  TextList list;
  // Only the link to a folder adds an entry: 4 + 1 = 5.
  EXPECT_EQ(ListSubfolders(folder_, list), 5);
  EXPECT_EQ(Sorted(list), (std::vector<Text>{"a", "b.role", "c", "linked-role", LocalText("张三")}));
}

TEST_F(ListSubfoldersTest, FullPathsWithOrWithoutTrailingSeparator) {
  TextList plain;
  TextList trailing;
  ListSubfolders(folder_, plain, {.fullPath = true});
  // The same folder with a trailing "/" must not give doubled separators.
  ListSubfolders(Text(folder_.bytes() + "/"), trailing, {.fullPath = true});
  EXPECT_EQ(Sorted(plain), Sorted(trailing));
  const std::string prefix = folder_.bytes() + "/";
  EXPECT_EQ(Sorted(plain), (std::vector<Text>{Text(prefix + "a"), Text(prefix + "b.role"),
                                              Text(prefix + "c"),
                                              Text(prefix + LocalText("张三").bytes())}));
}

TEST_F(ListSubfoldersTest, SortedInLocaleOrderAfterWhatTheListHeld) {
  TextList list{"zz", "0"};
  // The two held texts plus the four folders make 6, and the sort covers all six.
  EXPECT_EQ(ListSubfolders(folder_, list, {.sorted = true}), 6);
  // Digits first, then Latin, then Han.
  EXPECT_EQ(list, (TextList{"0", "a", "b.role", "c", "zz", LocalText("张三")}));
}

TEST_F(ListSubfoldersTest, AppendsWithoutClearing) {
  TextList list;
  EXPECT_EQ(ListSubfolders(folder_, list), 4);
  // The second call appends the same four folders again, giving 8 in total.
  EXPECT_EQ(ListSubfolders(folder_, list), 8);
  EXPECT_EQ(std::count(list.items().begin(), list.items().end(), Text("a")), 2);
}

TEST_F(ListSubfoldersTest, MissingFolderLeavesTheList) {
  TextList list{"kept"};
  // A missing path and a path to a file both leave the single held text in place.
  EXPECT_EQ(ListSubfolders(Text(folder_.bytes() + "/absent"), list), 1);
  EXPECT_EQ(ListSubfolders(Text(folder_.bytes() + "/file.txt"), list), 1);
  EXPECT_EQ(list, TextList{"kept"});
}

TEST(ListSubfolders, RolesInNtfsOrderUnderEitherNaming) {
  testsupport::TempFolder temp;
  for (const char* name : {"月之女祭司", "paladin", "Necromancer"}) temp.MakeFolder(name);
  // Created from raw local bytes rather than through MakeFolder.
  fs::create_directory(temp.path() / LocalText("剑圣").bytes());  // raw 936, as unpacked
  const Text folder = LocalText(temp.path().string());
  TextList list;
  EXPECT_EQ(ListSubfolders(folder, list, {.fullPath = true}), 4);
  std::vector<Text> expected;
  for (const char* name : {"Necromancer", "paladin", "剑圣", "月之女祭司"})
    expected.push_back(TextConcat(folder, "/", LocalText(name)));
  // The list is compared unsorted, so this checks the order the search returns.
  EXPECT_EQ(list.items(), expected);
}

TEST(ListSubfolders, EmptyFolderTextListsTheRoot) {
  TextList bare;
  TextList full;
  ListSubfolders(Text(), bare);
  ListSubfolders(Text(), full, {.fullPath = true});
  const auto& names = bare.items();
  // Bare names show "tmp", and full paths show "/tmp".
  EXPECT_NE(std::find(names.begin(), names.end(), Text("tmp")), names.end());
  const auto& paths = full.items();
  EXPECT_NE(std::find(paths.begin(), paths.end(), Text("/tmp")), paths.end());
}

}  // namespace
}  // namespace cb
