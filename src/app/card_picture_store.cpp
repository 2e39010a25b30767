#include "app/card_picture_store.h"

#include <QImage>
#include <QtMath>
#include <algorithm>

#include "files/store_keys.h"
#include "platform/sys/file.h"
#include "platform/sys/native_path.h"
#include "platform/ui/picture_bytes.h"

namespace cb {

CardPictureStoreLimits PictureStoreLimitsUnder(const std::string& cacheFolder) {
  CardPictureStoreLimits limits;
  if (!cacheFolder.empty()) limits.diskFolder = cacheFolder + "/pictures";
  return limits;
}

CardPictureStore::CardPictureStore(CardPictureStoreLimits limits) : limits_(std::move(limits)) {
  if (!limits_.diskFolder.empty())
    disk_ = std::make_unique<DiskStore>(limits_.diskFolder, DiskStoreOptions{.maxBytes = limits_.diskBytes});
}

// The whole content counts, not the file's name, size or time: a file
// rewritten with other pictures of the same size within the file system's
// time resolution (a copy tool keeping times, a data set unpacked again)
// must never show the old picture, and hashing the content costs a few
// milliseconds against the hundreds its decoding takes.
namespace {

PictureDrawing DrawingOf(const platform::PictureFit& fit) {
  return {fit.box.width(), fit.box.height(), qRound(fit.devicePixelRatio * 1000),
          static_cast<int>(fit.aspect)};
}

}  // namespace

Bytes CardPictureStore::KeyOf(std::string_view bytes, const platform::PictureFit& fit) {
  return PictureStoreKey(bytes, DrawingOf(fit), platform::kPictureBytesForm);
}

platform::Picture CardPictureStore::GetFile(const Text& path, const platform::PictureFit& fit,
                                            const FileMaker& make) {
  const std::string native = path.empty() ? std::string() : platform::NativePath(path.view());
  {
    platform::RegularFileReader file(native);
    if (file.open() && file.size() <= limits_.wholeFileBytes) {
      // Read whole, the JPEG decoder keeps to its fast path; the thread's own
      // buffer spares the fresh pages a file-sized block would fault in.
      const std::optional<std::string_view> bytes = platform::ReadRestIntoThreadBuffer(file);
      const platform::PictureData data{.whole = bytes.value_or(std::string_view()), .read = {}};
      return Get(data.whole, fit, [&] { return make(data); });
    }
  }
  // A picture found needs only the print, never the decoder.
  if (const std::optional<ContentPrint> content = ContentPrintOfFile(path, limits_.smallestBytes))
    if (platform::Picture found = Find(PictureStoreKey(*content, DrawingOf(fit), platform::kPictureBytesForm)))
      return found;
  // Made as it is read, so a huge file is never held whole, and keyed by the
  // bytes make() was given, whatever the file held a moment ago.
  PrintedFileReader file(path);
  platform::Picture made = make({.whole = {}, .read = [&file](char* into, qint64 most) {
    return file.Read(into, static_cast<std::size_t>(std::max<qint64>(0, most)));
  }});
  if (file.size() < limits_.smallestBytes || !made || made->isNull()) return made;
  if (const std::optional<ContentPrint> content = file.Finish())
    KeepMade(PictureStoreKey(*content, DrawingOf(fit), platform::kPictureBytesForm), made);
  return made;
}

platform::Picture CardPictureStore::MakeFromFile(const Text& path, const FileMaker& make,
                                                 std::size_t wholeFileBytes) {
  platform::RegularFileReader file(path.empty() ? std::string() : platform::NativePath(path.view()));
  if (file.open() && file.size() <= wholeFileBytes) {
    const std::optional<std::string_view> bytes = platform::ReadRestIntoThreadBuffer(file);
    return make({.whole = bytes.value_or(std::string_view()), .read = {}});
  }
  return make({.whole = {}, .read = [&file](char* into, qint64 most) {
    return file.Read(into, static_cast<std::size_t>(std::max<qint64>(0, most)));
  }});
}

platform::Picture CardPictureStore::Find(const Bytes& key) {
  {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.key == key; });
    if (found != entries_.end()) {
      entries_.splice(entries_.begin(), entries_, found);
      return found->picture;
    }
  }
  if (disk_) {
    if (const std::optional<Bytes> stored = disk_->Get(key)) {
      // An entry that does not give a picture is not ours to trust: made
      // again and replaced.
      if (platform::Picture picture = platform::PictureFromBytes(*stored)) {
        ++diskHits_;
        Keep(key, picture);
        return picture;
      }
    }
  }
  return {};
}

platform::Picture CardPictureStore::Get(const Bytes& bytes, const platform::PictureFit& fit,
                                        const std::function<platform::Picture()>& make) {
  return Get(bytes.view(), fit, make);
}

platform::Picture CardPictureStore::Get(std::string_view bytes, const platform::PictureFit& fit,
                                        const std::function<platform::Picture()>& make) {
  if (bytes.size() < limits_.smallestBytes) return make();
  const Bytes key = KeyOf(bytes, fit);
  if (platform::Picture found = Find(key)) return found;
  platform::Picture made = make();
  if (made && !made->isNull()) KeepMade(key, made);
  return made;
}

void CardPictureStore::KeepMade(const Bytes& key, const platform::Picture& made) {
  if (disk_) {
    const Bytes value = platform::PictureToBytes(made);
    if (!value.empty()) disk_->Put(key, value);
  }
  Keep(key, made);
}

void CardPictureStore::Keep(const Bytes& key, const platform::Picture& picture) {
  const qint64 size = picture->sizeInBytes();
  if (size > limits_.keptImageBytes) return;
  std::lock_guard lock(mutex_);
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& entry) { return entry.key == key; });
  if (found != entries_.end()) return;  // another thread kept it meanwhile
  entries_.push_front(Entry{key, picture, size});
  keptBytes_ += size;
  while (keptBytes_ > limits_.keptImageBytes) {
    keptBytes_ -= entries_.back().bytes;
    entries_.pop_back();
  }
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
