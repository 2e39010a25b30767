#include "app/card_picture_store.h"

#include <QImage>
#include <algorithm>
#include <cstring>

namespace cb {
namespace {

std::uint64_t RotateLeft(std::uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

std::uint64_t Finish(std::uint64_t value) {
  value ^= value >> 33;
  value *= 0xFF51AFD7ED558CCDull;
  value ^= value >> 33;
  value *= 0xC4CEB9FE1A85EC53ull;
  value ^= value >> 33;
  return value;
}

// Two independent 64-bit fingerprints of the whole content, eight bytes a
// step: a few milliseconds for a picture of several megabytes, against the
// hundreds its decoding takes.
void Fingerprint(std::string_view data, std::uint64_t& first, std::uint64_t& second) {
  std::uint64_t a = 0x243F6A8885A308D3ull ^ data.size();
  std::uint64_t b = 0x13198A2E03707344ull + data.size();
  std::size_t at = 0;
  for (; at + 8 <= data.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, data.data() + at, 8);
    a = RotateLeft((a ^ word) * 0x9E3779B97F4A7C15ull, 29);
    b = RotateLeft(b + word * 0xC2B2AE3D27D4EB4Full, 31) * 0x165667B19E3779F9ull;
  }
  std::uint64_t tail = 0;
  if (at < data.size()) std::memcpy(&tail, data.data() + at, data.size() - at);
  a = RotateLeft((a ^ tail) * 0x9E3779B97F4A7C15ull, 29);
  b = RotateLeft(b + tail * 0xC2B2AE3D27D4EB4Full, 31) * 0x165667B19E3779F9ull;
  first = Finish(a);
  second = Finish(b ^ first);
}

}  // namespace

CardPictureStore::CardPictureStore(CardPictureStoreLimits limits) : limits_(limits) {}

CardPictureStore::Key CardPictureStore::KeyOf(const Bytes& bytes, const platform::PictureFit& fit) {
  Key key;
  Fingerprint(bytes.view(), key.first, key.second);
  key.length = bytes.size();
  key.width = fit.box.width();
  key.height = fit.box.height();
  key.ratio = fit.devicePixelRatio;
  key.aspect = static_cast<int>(fit.aspect);
  return key;
}

platform::Picture CardPictureStore::Get(const Bytes& bytes, const platform::PictureFit& fit,
                          const std::function<platform::Picture()>& make) {
  if (bytes.size() < limits_.smallestBytes) return make();
  const Key key = KeyOf(bytes, fit);
  {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.key == key; });
    if (found != entries_.end()) {
      entries_.splice(entries_.begin(), entries_, found);
      return found->picture;
    }
  }
  platform::Picture made = make();
  if (!made || made->isNull()) return made;
  const qint64 size = made->sizeInBytes();
  if (size > limits_.keptImageBytes) return made;
  std::lock_guard lock(mutex_);
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& entry) { return entry.key == key; });
  if (found != entries_.end()) return made;  // another thread kept it meanwhile
  entries_.push_front(Entry{key, made, size});
  keptBytes_ += size;
  while (keptBytes_ > limits_.keptImageBytes) {
    keptBytes_ -= entries_.back().bytes;
    entries_.pop_back();
  }
  return made;
}

void CardPictureStore::Clear() {
  std::list<Entry> gone;
  {
    std::lock_guard lock(mutex_);
    gone.swap(entries_);
    keptBytes_ = 0;
  }
}

qint64 CardPictureStore::keptImageBytes() const {
  std::lock_guard lock(mutex_);
  return keptBytes_;
}

int CardPictureStore::keptCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(entries_.size());
}

}  // namespace cb
