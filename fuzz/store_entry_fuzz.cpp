// Store entries: a value put under a key comes back byte for byte; an entry
// file overwritten with arbitrary bytes (foreign, cut, another key's, a
// changed checksum or header field) is never taken for a value that was not
// put under the asked key, and a Put afterwards is found again.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "files/disk_store.h"
#include "fuzz/fuzz_check.h"

namespace {

using cb::fuzz::Check;
namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path made = fs::temp_directory_path() / ("cb-store-fuzz-" + std::to_string(getpid()));
    // Every input clears its entries, so a run leaves only this empty
    // folder (libFuzzer ends without running exit handlers).
    fs::create_directories(made);
    return made;
  }();
  return folder;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& file, const std::string& content) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cb;
  FuzzedDataProvider input(data, size);
  const Bytes key(input.ConsumeRandomLengthString(40));
  const Bytes otherKey(input.ConsumeRandomLengthString(40));
  const Bytes value(input.ConsumeRandomLengthString(400));
  const Bytes otherValue(input.ConsumeRandomLengthString(100));
  const int damage = input.ConsumeIntegralInRange(0, 5);
  const std::size_t at = input.ConsumeIntegral<std::uint16_t>();
  const std::uint8_t flip = input.ConsumeIntegralInRange<std::uint8_t>(1, 255);
  const std::string foreign = input.ConsumeRemainingBytesAsString();

  DiskStore store(Folder().string());
  const fs::path file = Folder() / DiskStore::FileNameOf(key);
  Check(store.Put(key, value), "a small value is kept");
  const std::optional<Bytes> back = store.Get(key);
  Check(back && *back == value, "a value comes back as put");
  Check(store.Get(key, value.size()) == value, "a bound of the value's size still finds it");
  if (!value.empty()) Check(!store.Get(key, value.size() - 1), "a tighter bound misses");

  std::string entry = ReadAll(file);
  switch (damage) {
    case 0:  // someone else's bytes
      entry = foreign;
      break;
    case 1:  // cut
      entry.resize(at % (entry.size() + 1));
      break;
    case 2:  // one byte changed
      entry[at % entry.size()] = static_cast<char>(entry[at % entry.size()] ^ flip);
      break;
    case 3:  // foreign bytes appended
      entry += foreign.empty() ? std::string("x") : foreign;
      break;
    case 4: {  // another key's intact entry under this name
      DiskStore other((Folder() / "other").string());
      Check(other.Put(otherKey, otherValue), "the other value is kept");
      entry = ReadAll(Folder() / "other" / DiskStore::FileNameOf(otherKey));
      other.Clear();
      break;
    }
    default:  // foreign bytes over the start of the entry
      entry.replace(0, std::min(foreign.size(), entry.size()), foreign.substr(0, entry.size()));
      break;
  }
  WriteAll(file, entry);
  const std::optional<Bytes> found = store.Get(key);
  if (found) {
    // Only a value put under this very key can come back.
    Check(*found == value || (damage == 4 && key == otherKey && *found == otherValue),
          "never a value that was not put under the key");
  }
  Check(store.Put(key, value), "a damaged entry is replaced");
  Check(store.Get(key) == value, "and found again");
  store.Clear();
  return 0;
}
