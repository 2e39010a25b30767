/*
 * Tests that drive DiskStore through Put, Get, Remove and Clear and then check the folder itself:
 * each test works under its own temporary folder, writes or damages entry files directly, and
 * reads back file names, sizes and times. The damage and hostile-file cases rely on the layout the
 * store writes, a 32-byte header followed by the key and then the value. The last two tests run
 * four writers at once, as threads sharing one store or as forked processes each with its own
 * store, and then check that only whole entries remain within the bound.
 */
#include "files/disk_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_folder.h"

namespace cb {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Built from a std::string so bytes after a zero survive; the cases with zeros pass literals with
// the s suffix for that reason.
Bytes B(std::string text) { return Bytes(std::move(text)); }

// The file's whole content as bytes; a file that cannot be opened reads as empty.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file's content; the stream is a temporary, so it is flushed and closed before the
// caller's next step reads the file.
void WriteAll(const fs::path& file, std::string_view content) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

class DiskStoreTest : public testing::Test {
 protected:
  // Where the store keeps the key's entry, named just as the store names it.
  fs::path EntryFile(const Bytes& key) const { return store_folder() / DiskStore::FileNameOf(key); }
  // Not made by the fixture: the store makes it on its first Put.
  fs::path store_folder() const { return temp_.path() / "store"; }

  // The folder's entry files and their total size; every other file counts
  // as foreign, except temporary ones, which are reported.
  struct Contents {
    std::vector<std::string> entries;
    std::uint64_t bytes = 0;
    int temporaries = 0;
  };
  // Lists the folder one level deep; sizes are summed for entry names only, so foreign files never
  // raise the total a bound test compares.
  Contents ContentsOf(const fs::path& folder) const {
    Contents contents;
    for (const auto& file : fs::directory_iterator(folder)) {
      const std::string name = file.path().filename().string();
      if (DiskStore::IsEntryName(name)) {
        contents.entries.push_back(name);
        contents.bytes += file.file_size();
      } else if (name.starts_with(".cbstore-")) {
        ++contents.temporaries;
      }
    }
    return contents;
  }

  testsupport::TempFolder temp_;
};

TEST_F(DiskStoreTest, KeepsWhatWasPutByTheExactKey) {
  struct Put {
    std::string key, value;
  };
  struct Case {
    const char* name;
    std::vector<Put> puts;
    std::string key;
    std::optional<std::string> expected;
  };
  const std::string big(3 << 20, 'p');
  // The stored key is compared whole: an entry of "ab" does not answer "a".
  const Case cases[] = {
      {"hit", {{"a", "value a"}}, "a", "value a"},
      {"miss in an empty store", {}, "a", std::nullopt},
      {"miss beside another key", {{"a", "value a"}}, "b", std::nullopt},
      {"a key that only begins alike", {{"ab", "x"}}, "a", std::nullopt},
      {"replaced", {{"a", "first"}, {"a", "second"}}, "a", "second"},
      {"empty value", {{"a", ""}}, "a", ""},
      {"empty key", {{"", "for nothing"}}, "", "for nothing"},
      {"bytes with zeros", {{"k\0\xFF"s, "v\0\0\x80"s}}, "k\0\xFF"s, "v\0\0\x80"s},
      {"a few megabytes", {{"big", big}}, "big", big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh store in a subfolder named after the case, so no case sees another's
    // entries.
    DiskStore store((store_folder() / c.name).string());
    for (const Put& put : c.puts) EXPECT_TRUE(store.Put(B(put.key), B(put.value)));
    const std::optional<Bytes> got = store.Get(B(c.key));
    // Presence is asserted first, so *c.expected is only read when a value is expected.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(*got, B(*c.expected));
    }
  }
}

// Each store is a temporary gone before the next line, so the hit can only come from the file on
// disk.
TEST_F(DiskStoreTest, ASecondStoreOverTheFolderFindsTheEntries) {
  EXPECT_TRUE(DiskStore(store_folder().string()).Put(B("a"), B("kept")));
  EXPECT_EQ(DiskStore(store_folder().string()).Get(B("a")), B("kept"));
}

// All cases share one folder: each starts from a fresh Put, damages the file in place, expects a
// miss that removes it, then checks the key can be kept again.
TEST_F(DiskStoreTest, ADamagedEntryIsAMissAndIsRemoved) {
  struct Case {
    const char* name;
    std::function<std::string(std::string)> damage;
  };
  // Flips the lowest bit of one byte, counted from the start or, with fromEnd, from the end, so
  // flip(1, true) hits the last byte.
  const auto flip = [](std::size_t at, bool fromEnd = false) {
    return [at, fromEnd](std::string file) {
      file[fromEnd ? file.size() - at : at] ^= 0x01;
      return file;
    };
  };
  // The offsets follow the header: magic at 0, version at 4, key length at 8, a reserved field at
  // 12, value length at 16, checksum at 24; the 4-byte key sits at 32..35 and the 1000-byte value
  // after it, so flip(33) hits a key byte and flip(500, true) one in the value's middle.
  const Case cases[] = {
      {"last byte cut", [](std::string f) { return f.substr(0, f.size() - 1); }},
      {"header only", [](std::string f) { return f.substr(0, 32); }},
      {"header cut", [](std::string f) { return f.substr(0, 20); }},
      {"empty", [](std::string) { return ""s; }},
      {"one byte more", [](std::string f) { return f + "x"; }},
      {"last value byte flipped", flip(1, true)},
      {"a middle value byte flipped", flip(500, true)},
      {"a key byte flipped", flip(33)},
      {"magic changed", flip(0)},
      {"other format version", flip(4)},
      {"reserved field set", flip(12)},
      {"checksum changed", flip(24)},
      {"value length changed", flip(16)},
      {"key length changed", flip(8)},
      {"someone else's file", [](std::string) { return "just some text\n"s; }},
  };
  const Bytes key(std::string(4, 'k'));
  const Bytes value(std::string(1000, 'v'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiskStore store(store_folder().string());
    ASSERT_TRUE(store.Put(key, value));
    // The damage is written over the entry's file outside the store, which sees it only when it
    // next reads.
    WriteAll(EntryFile(key), c.damage(ReadAll(EntryFile(key))));
    EXPECT_EQ(store.Get(key), std::nullopt);
    EXPECT_FALSE(fs::exists(EntryFile(key)));
    ASSERT_TRUE(store.Put(key, value));
    EXPECT_EQ(store.Get(key), value);
  }
}

TEST_F(DiskStoreTest, AnotherKeysEntryUnderThisKeysNameIsNeverItsValue) {
  // As if the two keys' names collided: b's file holds a's intact entry.
  DiskStore store(store_folder().string());
  ASSERT_TRUE(store.Put(B("a"), B("value of a")));
  // b's file now holds a's key, so only the key kept inside the file tells the two apart.
  fs::copy_file(EntryFile(B("a")), EntryFile(B("b")));
  EXPECT_EQ(store.Get(B("b")), std::nullopt);
  // Judging b's file leaves a's own file alone.
  EXPECT_EQ(store.Get(B("a")), B("value of a"));
  ASSERT_TRUE(store.Put(B("b"), B("value of b")));
  EXPECT_EQ(store.Get(B("b")), B("value of b"));
}

// Bytes this process has asked the kernel to read so far (page-cache hits
// included), so a test can tell a file judged by its header from one read.
std::uint64_t BytesReadSoFar() {
  // Read from the Linux /proc/self/io file as name and number pairs; 0 when the rchar field is not
  // found.
  std::ifstream io("/proc/self/io");
  std::string field;
  std::uint64_t value = 0;
  while (io >> field >> value)
    if (field == "rchar:") return value;
  return 0;
}

// An entry of `key` as this store writes it, with the value length told by
// the header free to lie; the file is `bodyBytes` past the header, sparse.
void WriteSparseEntry(const fs::path& file, std::string_view key, std::uint64_t claimedValue,
                      std::uint64_t bodyBytes, std::string_view magic = "CBSE") {
  // Header fields as the store lays them out: 4-byte magic, version 1 at byte 4, key length as
  // four little-endian bytes at 8, value length as eight at 16; the checksum at 24 stays zero.
  std::string header(32, '\0');
  header.replace(0, 4, magic);
  header[4] = 1;
  for (int i = 0; i < 4; ++i) header[8 + i] = static_cast<char>((key.size() >> (8 * i)) & 0xFF);
  for (int i = 0; i < 8; ++i) header[16 + i] = static_cast<char>((claimedValue >> (8 * i)) & 0xFF);
  WriteAll(file, header + std::string(key));
  // Growing the file with truncate leaves a hole that reads as zeros and takes no disk space; a
  // bodyBytes smaller than the key cuts the key instead.
  ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(32 + bodyBytes)), 0);
}

// Each case leaves a file under the key's entry name that a full read would make costly; a Get
// bounded at 1 MiB must miss while reading under 1 MiB, remove only what cannot be an intact
// entry, and a later Put must replace whatever is there.
TEST_F(DiskStoreTest, AHostileFileUnderAnEntryNameIsJudgedByItsHeaderAndReplaced) {
  const Bytes key(std::string(8, 'k'));
  const std::string otherKey(8, 'o');
  constexpr std::uint64_t kHuge = std::uint64_t{1} << 30;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool removedByGet;
  };
  // With an 8-byte key, a claimed value of kHuge - 8 makes header, key and value exactly the
  // file's 32 + kHuge bytes, so size alone cannot reject it and only the bound or the key can;
  // claiming 10 against that size is a mismatch, and "bad checksum" is small (24 body bytes)
  // enough to be read and fail its zero checksum.
  const Case cases[] = {
      {"a gibibyte of zeros", [&](const fs::path& f) { WriteSparseEntry(f, "", 0, kHuge, std::string(4, '\0')); }, true},
      {"our header on a file longer than it says",
       [&](const fs::path& f) { WriteSparseEntry(f, key.view(), 10, kHuge); }, true},
      {"our header claiming a gibibyte value",
       [&](const fs::path& f) { WriteSparseEntry(f, key.view(), kHuge - 8, kHuge); }, false},
      {"another key's gibibyte entry",
       [&](const fs::path& f) { WriteSparseEntry(f, otherKey, kHuge - 8, kHuge); }, false},
      {"a longer key's entry", [&](const fs::path& f) { WriteSparseEntry(f, "kkkkkkkkk", kHuge - 9, kHuge); }, false},
      {"cut inside the key", [&](const fs::path& f) { WriteSparseEntry(f, key.view(), 4, 4); }, true},
      {"cut inside the header", [&](const fs::path& f) { WriteAll(f, "CBSE\x01"); }, true},
      {"bad checksum", [&](const fs::path& f) { WriteSparseEntry(f, key.view(), 16, 8 + 16); }, true},
      {"a folder", [](const fs::path& f) { fs::create_directory(f); }, false},
      {"a link to a good entry of the key",
       [&](const fs::path& f) {
         // An intact entry of the same key in another folder, reached through a link: a miss, left
         // in place, and still intact at the end.
         DiskStore elsewhere((temp_.path() / "elsewhere").string());
         ASSERT_TRUE(elsewhere.Put(key, B("linked")));
         fs::create_symlink(temp_.path() / "elsewhere" / DiskStore::FileNameOf(key), f);
       },
       false},
      {"a link to a gibibyte file",
       [&](const fs::path& f) {
         WriteSparseEntry(temp_.path() / "big", key.view(), kHuge - 8, kHuge);
         fs::create_symlink(temp_.path() / "big", f);
       },
       false},
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case has its own folder, so a removed or replaced file cannot affect the next case.
    const fs::path folder = store_folder() / c.name;
    fs::create_directories(folder);
    const fs::path file = folder / DiskStore::FileNameOf(key);
    c.make(file);
    // A bound far above the files, so only the header can tell.
    DiskStore store(folder.string(), {.maxBytes = std::uint64_t{4} << 30});
    const std::uint64_t readBefore = BytesReadSoFar();
    EXPECT_EQ(store.Get(key, 1 << 20), std::nullopt);
    // The files are a gibibyte long, so anything near a full read passes 1 MiB by far.
    EXPECT_LT(BytesReadSoFar() - readBefore, std::uint64_t{1} << 20) << "read past the header";
    // symlink_status looks at the name itself, so a link counts by its own presence, never its
    // target's.
    EXPECT_EQ(fs::exists(fs::symlink_status(file)), !c.removedByGet);
    // A folder under the entry name cannot be replaced by a renamed file, and the store does not
    // remove it, so Put reports failure.
    if (fs::is_directory(fs::symlink_status(file))) {
      EXPECT_FALSE(store.Put(key, B("value")));  // a folder is not ours to remove
      continue;
    }
    ASSERT_TRUE(store.Put(key, B("value")));
    EXPECT_EQ(store.Get(key), B("value"));
    // The link, FIFO or bad file was replaced by the store's own regular file, not written
    // through.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
  }
  // Replacing the link left its target's entry as it was.
  EXPECT_EQ(DiskStore((temp_.path() / "elsewhere").string()).Get(key), B("linked"));
}

TEST_F(DiskStoreTest, AReaderBoundLeavesALongerValueUnread) {
  DiskStore store(store_folder().string());
  ASSERT_TRUE(store.Put(B("a"), B(std::string(1000, 'v'))));
  // The bound is inclusive: 999 is one byte short of the value, a miss that leaves the file; 1000
  // is exactly its length, a hit.
  EXPECT_EQ(store.Get(B("a"), 999), std::nullopt);
  EXPECT_TRUE(fs::exists(EntryFile(B("a"))));
  EXPECT_EQ(store.Get(B("a"), 1000), B(std::string(1000, 'v')));
}

TEST_F(DiskStoreTest, ForeignFilesAreLeftAloneAndNotCounted) {
  DiskStore store(store_folder().string(), {.maxBytes = 4000});
  // This entry takes 32 + 1 + 1000 = 1033 bytes.
  ASSERT_TRUE(store.Put(B("a"), B(std::string(1000, 'a'))));
  // The two .entry names miss the entry form only by letter case or by one digit, so both must be
  // told apart from real entries.
  const std::vector<std::pair<std::string, std::string>> foreign = {
      {"notes.txt", std::string(100000, 'n')},
      {std::string(32, 'A') + ".entry", "upper-case digits are not ours"},
      {std::string(31, '0') + ".entry", "too short to be ours"},
      {".hidden", "x"},
  };
  for (const auto& [name, content] : foreign) WriteAll(store_folder() / name, content);
  fs::create_directory(store_folder() / "sub");

  // 100 KB of foreign bytes against a 4000-byte bound evict nothing.
  ASSERT_TRUE(store.Put(B("b"), B(std::string(1000, 'b'))));
  // Had the foreign 100 KB been counted, the folder would pass 4000 and a would have been evicted.
  EXPECT_EQ(store.Get(B("a")), B(std::string(1000, 'a')));
  // Clear removes the entries but none of the foreign files or the subfolder.
  store.Clear();
  EXPECT_EQ(store.Get(B("b")), std::nullopt);
  for (const auto& [name, content] : foreign) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadAll(store_folder() / name), content);
  }
  EXPECT_TRUE(fs::is_directory(store_folder() / "sub"));
}

TEST_F(DiskStoreTest, TemporaryFilesOfWritersThatDiedAreRemoved) {
  // A writer still at work has a fresh one; an hour-old one was left behind.
  fs::create_directories(store_folder());
  // Both names carry the temporary prefix; only the age set below tells them apart.
  const fs::path left = store_folder() / ".cbstore-1-2-3";
  const fs::path working = store_folder() / ".cbstore-4-5-6";
  WriteAll(left, "part of an entr");
  WriteAll(working, "part of an entr");
  const timespec twoHoursAgo[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
  // Both access and modification times are set two hours back, for the left file only.
  ASSERT_EQ(utimensat(AT_FDCWD, left.c_str(), twoHoursAgo, 0), 0);
  // A new store's first Put reads the folder, and that read removes the stale temporary and spares
  // the fresh one.
  ASSERT_TRUE(DiskStore(store_folder().string()).Put(B("a"), B("v")));
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(working));
}

TEST_F(DiskStoreTest, MakesTheFolderAndItsParentsOnFirstPut) {
  const fs::path deep = temp_.path() / "cache" / "card-browser" / "pictures";
  DiskStore store(deep.string());
  // Constructing the store touches nothing on disk.
  EXPECT_FALSE(fs::exists(deep));
  EXPECT_TRUE(store.Put(B("a"), B("v")));
  EXPECT_EQ(store.Get(B("a")), B("v"));
}

// Each case that applies must have Put fail and Get miss, and Remove and Clear return, leaving the
// regular file and the read-only folder as they were.
TEST_F(DiskStoreTest, AFolderThatCannotBeWrittenMakesPutsNothingAndGetsMisses) {
  temp_.Write("a file", "not a folder");
  const fs::path readOnly = temp_.MakeFolder("read-only");
  chmod(readOnly.c_str(), 0500);
  // Root writes into any folder whatever its mode.
  const bool modeHolds = access(readOnly.c_str(), W_OK) != 0;
  struct Case {
    const char* name;
    fs::path folder;
    bool applies;
  };
  const Case cases[] = {
      {"under a regular file", temp_.path() / "a file" / "store", true},
      {"the path is a regular file", temp_.path() / "a file", true},
      {"empty path", fs::path(), true},
      {"folder without write permission", readOnly, modeHolds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Skipped when running as root, where the mode does not stop writes.
    if (!c.applies) continue;
    DiskStore store(c.folder.string());
    EXPECT_FALSE(store.Put(B("a"), B("v")));
    EXPECT_EQ(store.Get(B("a")), std::nullopt);
    store.Remove(B("a"));
    store.Clear();
  }
  EXPECT_EQ(ReadAll(temp_.path() / "a file"), "not a folder");
  EXPECT_TRUE(fs::is_empty(readOnly));
  // Write permission is given back so the temporary folder can be removed.
  chmod(readOnly.c_str(), 0700);
}

TEST_F(DiskStoreTest, AFailedWriteKeepsTheEntryBeforeAndLeavesNoTemporaryFile) {
  // A file-size limit makes the write fail as a full disk would, in a child
  // process so that the limit stays there.
  DiskStore(store_folder().string()).Put(B("a"), B("small"));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    signal(SIGXFSZ, SIG_IGN);
    // 4096 bytes is far above the 38-byte entry of "small" but below either 10000-byte value with
    // its header and key.
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    DiskStore store(store_folder().string());
    const bool kept = store.Put(B("a"), B(std::string(10000, 'b')));
    const bool newKept = store.Put(B("n"), B(std::string(10000, 'n')));
    // The exit status carries all four checks; _exit leaves without running the test framework's
    // exit work in the child.
    _exit(!kept && !newKept && store.Get(B("a")) == B("small") && !store.Get(B("n")) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Neither failed write left its temporary file behind.
  EXPECT_EQ(ContentsOf(store_folder()).temporaries, 0);
  // A fresh store, outside the child's limit, still finds the first value.
  EXPECT_EQ(DiskStore(store_folder().string()).Get(B("a")), B("small"));
}

// Each entry takes 32 + 1 + 968 = 1001 bytes; three make 3003, under 3500, and four make 4004, so
// eviction runs down to 7/8 of 3500, about 3062, which removing one entry (back to 3003) already
// reaches.
TEST_F(DiskStoreTest, ABoundEvictsTheLeastRecentlyUsedFirst) {
  // Four entries of one size against a bound of three and a half: the fourth
  // Put removes exactly one, the oldest by modification time. The times are
  // set an hour apart in the past, so a Get's touch makes an entry newest.
  struct Case {
    const char* name;
    std::vector<std::string> used;  // read after the first three were written
    std::string evicted;
  };
  const Case cases[] = {
      {"none used: the first written", {}, "a"},
      {"the first used", {"a"}, "b"},
      {"the first two used", {"b", "a"}, "c"},
      {"the last used", {"c"}, "a"},
  };
  const std::string value(968, 'v');  // 32 header + 1 key + 967
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = store_folder() / c.name;
    DiskStore store(folder.string(), {.maxBytes = 3500});
    const time_t hourAgo = time(nullptr) - 3600;
    int age = 3;
    for (const char* key : {"a", "b", "c"}) {
      ASSERT_TRUE(store.Put(B(key), B(value)));
      // a ends four hours ago, b three and c two, so without reads a is the oldest.
      const timespec times[2] = {{hourAgo - 3600 * age, 0}, {hourAgo - 3600 * age, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, (folder / DiskStore::FileNameOf(B(key))).c_str(), times, 0), 0);
      --age;
    }
    // Each read touches its entry to now; with b then a, a is newest and c becomes the oldest.
    for (const std::string& key : c.used) ASSERT_TRUE(store.Get(B(key)));
    ASSERT_TRUE(store.Put(B("d"), B(value)));
    for (const char* key : {"a", "b", "c", "d"})
      EXPECT_EQ(store.Get(B(key)).has_value(), key != c.evicted) << key;
    EXPECT_LE(ContentsOf(folder).bytes, 3500u);
  }
}

TEST_F(DiskStoreTest, AValueLargerThanTheBoundIsNotKept) {
  DiskStore store(store_folder().string(), {.maxBytes = 1000});
  // The entry would be 32 + 1 + 1000 = 1033 bytes, over the 1000-byte bound on its own, so Put
  // refuses it.
  EXPECT_FALSE(store.Put(B("a"), B(std::string(1000, 'v'))));
  EXPECT_EQ(store.Get(B("a")), std::nullopt);
}

TEST_F(DiskStoreTest, ClearRemovesEveryEntry) {
  DiskStore store(store_folder().string());
  for (const char* key : {"a", "b", "c"}) ASSERT_TRUE(store.Put(B(key), B(key)));
  // Remove takes only a's entry.
  store.Remove(B("a"));
  EXPECT_EQ(store.Get(B("a")), std::nullopt);
  EXPECT_EQ(store.Get(B("b")), B("b"));
  store.Clear();
  for (const char* key : {"a", "b", "c"}) EXPECT_EQ(store.Get(B(key)), std::nullopt);
  EXPECT_TRUE(ContentsOf(store_folder()).entries.empty());
  // The folder stays usable after Clear.
  ASSERT_TRUE(store.Put(B("a"), B("again")));
  EXPECT_EQ(store.Get(B("a")), B("again"));
}

// Writers at once, as threads of one process or as processes: each writes
// its own keys and one key all share, values that tell the writer and the
// round apart. Afterwards every entry is one whole value that was written,
// and no temporary file is left.
class DiskStoreWritersTest : public DiskStoreTest {
 protected:
  // About 160 own entries of about 3 KB each pass the 64 KiB bound many times over, so eviction
  // runs throughout; the 4 KiB re-read interval makes each store re-read the folder after about
  // every second write.
  static constexpr int kWriters = 4;
  static constexpr int kRounds = 40;
  static constexpr std::uint64_t kBound = 64 << 10;
  static constexpr std::uint64_t kRescan = 4 << 10;
  static constexpr std::size_t kValueBytes = 3000;

  // The letter tells the writer and the length the round, so no two writes share a value.
  static std::string ValueOf(int writer, int round) {
    return std::string(kValueBytes + static_cast<std::size_t>(round), static_cast<char>('a' + writer));
  }
  static Bytes OwnKey(int writer, int round) {
    return B("own " + std::to_string(writer) + " " + std::to_string(round));
  }

  // Put results are ignored: a refused or failed Put under contention is allowed, only a damaged
  // entry is not.
  void Write(DiskStore& store, int writer) {
    for (int round = 0; round < kRounds; ++round) {
      store.Put(OwnKey(writer, round), B(ValueOf(writer, round)));
      store.Put(B("shared"), B(ValueOf(writer, round)));
      // Reading the shared key touches it while other writers rename new files over it.
      store.Get(B("shared"));
    }
  }

  // slack: how far past the bound the writers may have left the folder.
  void ExpectOnlyWholeEntries(std::uint64_t slack) {
    DiskStore reader(store_folder().string(), {.maxBytes = kBound});
    // True only for a value equal to one of the values that were written whole.
    const auto wasWritten = [](const Bytes& value) {
      for (int writer = 0; writer < kWriters; ++writer)
        for (int round = 0; round < kRounds; ++round)
          if (value == B(ValueOf(writer, round))) return true;
      return false;
    };
    int found = 0;
    for (int writer = 0; writer < kWriters; ++writer)
      for (int round = 0; round < kRounds; ++round)
        if (const auto value = reader.Get(OwnKey(writer, round))) {
          ++found;
          EXPECT_EQ(*value, B(ValueOf(writer, round)));
        }
    if (const auto shared = reader.Get(B("shared"))) {
      EXPECT_TRUE(wasWritten(*shared));
    }
    const Contents contents = ContentsOf(store_folder());
    // Some own entries must survive eviction for the checks above to mean anything.
    EXPECT_GT(found, 0);
    EXPECT_EQ(contents.temporaries, 0);
    // Every entry file was one of the keys read above: none was damaged.
    EXPECT_LE(contents.entries.size(), static_cast<std::size_t>(found) + 1);
    EXPECT_LE(contents.bytes, kBound + slack);
  }
};

TEST_F(DiskStoreWritersTest, ThreadsOfOneProcess) {
  DiskStore store(store_folder().string(), {.maxBytes = kBound, .rescanAfterBytes = kRescan});
  // One store, guarded by its mutex, serves all four threads.
  std::vector<std::thread> threads;
  for (int writer = 0; writer < kWriters; ++writer)
    threads.emplace_back([&, writer] { Write(store, writer); });
  for (std::thread& thread : threads) thread.join();
  // One store counts every write of its threads: the bound holds exactly.
  ExpectOnlyWholeEntries(0);
}

// Writers 1 to 3 run in forked children with their own stores and writer 0 in this process; the
// slack per writer is its 4096-byte re-read interval plus one entry of at most 32 + 8 key bytes +
// 3039 value bytes, which 3000 + 100 covers.
TEST_F(DiskStoreWritersTest, Processes) {
  std::vector<pid_t> children;
  for (int writer = 1; writer < kWriters; ++writer) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      DiskStore store(store_folder().string(), {.maxBytes = kBound, .rescanAfterBytes = kRescan});
      Write(store, writer);
      // _exit keeps the child from running the test framework's exit work.
      _exit(0);
    }
    children.push_back(child);
  }
  DiskStore store(store_folder().string(), {.maxBytes = kBound, .rescanAfterBytes = kRescan});
  Write(store, 0);
  // The folder is checked only after every child has exited, and each must have ended with status
  // 0.
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Each process sees the others' writes when it re-reads the folder: each
  // may be up to its re-read interval (plus the entry that crossed it) late.
  ExpectOnlyWholeEntries(kWriters * (kRescan + kValueBytes + 100));
}

}  // namespace
}  // namespace cb
