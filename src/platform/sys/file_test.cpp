// Files read whole into the reading thread's own buffer: each read gives
// exactly that file's bytes, whatever the thread read before.
#include "platform/sys/file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace cb::platform {
namespace {

namespace fs = std::filesystem;

class ThreadBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cb-read-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A file of that size whose bytes depend on the seed.
  std::string Make(const std::string& name, std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 7) % 251);
    std::ofstream(folder_ / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
  }

  std::optional<std::string> ReadBack(const std::string& name) {
    RegularFileReader file((folder_ / name).string());
    if (!file.open()) return std::nullopt;
    const auto view = ReadRestIntoThreadBuffer(file);
    if (!view) return std::nullopt;
    return std::string(*view);
  }

  fs::path folder_;
};

TEST_F(ThreadBufferTest, EachReadGivesThatFileWhateverCameBefore) {
  constexpr std::size_t kMiB = 1 << 20;
  const struct {
    const char* name;
    std::size_t size;
  } files[] = {
      {"one byte", 1},
      {"three MiB", 3 * kMiB}, {"a byte longer", 3 * kMiB + 1},
      {"smaller after", 5},   {"past the room kept", 7 * kMiB + 3},
      {"two MiB exactly", 2 * kMiB},
  };
  unsigned seed = 1;
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string bytes = Make(f.name, f.size, seed++);
    const auto read = ReadBack(f.name);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), bytes.size());
    EXPECT_TRUE(*read == bytes);
  }
}

TEST_F(ThreadBufferTest, ThreadsReadIntoBuffersOfTheirOwn) {
  const std::string a = Make("a", 3 << 20, 1);
  const std::string b = Make("b", 3 << 20, 2);
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        const bool first = (i + t) % 2 == 0;
        const auto read = ReadBack(first ? "a" : "b");
        wrong[static_cast<std::size_t>(t)] += !read || *read != (first ? a : b);
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace cb::platform
