#include "app/cards/card_picture_store.h"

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

std::function<void(std::function<void()>)> WritesAfterPictures(BackgroundWork& work) {
  return [&work](std::function<void()> write) { work.Run(WorkLane::Decode, kLaterPriority, std::move(write)); };
}

CardPictureStore::CardPictureStore(CardPictureStoreLimits limits, LaterWrites later)
    : limits_(std::move(limits)), later_(std::move(later)) {
  if (!limits_.diskFolder.empty())
    disk_ = std::make_shared<DiskStore>(limits_.diskFolder, DiskStoreOptions{.maxBytes = limits_.diskBytes});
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

// The file (936 path) read whole into the thread's own buffer when it opens
// and is no bigger than `most` (empty after a read error): the JPEG decoder
// keeps to its fast path, and no file-sized block is faulted in. Nothing
// when it is to be decoded as it is read.
std::optional<std::string_view> WholeFile(const Text& path, std::size_t most) {
  platform::RegularFileReader file(path.empty() ? std::string() : platform::NativePath(path.view()));
  if (!file.open() || file.size() > most) return std::nullopt;
  return platform::ReadRestIntoThreadBuffer(file).value_or(std::string_view());
}

// The decoder's reader over a file reader's next bytes.
template <class FileReader>
platform::PictureBytesReader ReaderOf(FileReader& file) {
  return [&file](char* into, qint64 most) {
    return file.Read(into, static_cast<std::size_t>(std::max<qint64>(0, most)));
  };
}

}  // namespace

Bytes CardPictureStore::KeyOf(std::string_view bytes, const platform::PictureFit& fit) {
  return PictureStoreKey(bytes, DrawingOf(fit), platform::kPictureBytesForm);
}

platform::Picture CardPictureStore::GetFile(const Text& path, const platform::PictureFit& fit,
                                            const FileMaker& make) {
  if (const std::optional<std::string_view> whole = WholeFile(path, limits_.wholeFileBytes)) {
    const platform::PictureData data{.whole = *whole, .read = {}};
    return Get(data.whole, fit, [&] { return make(data); });
  }
  // A picture found needs only the print, never the decoder.
  if (const std::optional<ContentPrint> content = ContentPrintOfFile(path, limits_.smallestBytes))
    if (platform::Picture found =
            Find(PictureStoreKey(*content, DrawingOf(fit), platform::kPictureBytesForm), fit))
      return found;
  // Made as it is read, so a huge file is never held whole, and keyed by the
  // bytes make() was given, whatever the file held a moment ago.
  PrintedFileReader file(path);
  platform::Picture made = make({.whole = {}, .read = ReaderOf(file)});
  if (file.size() < limits_.smallestBytes || !made || made->isNull()) return made;
  if (const std::optional<ContentPrint> content = file.Finish())
    KeepMade(PictureStoreKey(*content, DrawingOf(fit), platform::kPictureBytesForm), made);
  return made;
}

platform::Picture CardPictureStore::MakeFromFile(const Text& path, const FileMaker& make,
                                                 std::size_t wholeFileBytes) {
  if (const std::optional<std::string_view> whole = WholeFile(path, wholeFileBytes))
    return make({.whole = *whole, .read = {}});
  platform::RegularFileReader file(path.empty() ? std::string() : platform::NativePath(path.view()));
  return make({.whole = {}, .read = ReaderOf(file)});
}

platform::Picture CardPictureStore::Find(const Bytes& key, const platform::PictureFit& fit) {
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
    // An entry larger than any picture drawn for the fit is not read at
    // all, and one that does not give a picture is not ours to trust: made
    // again and replaced.
    if (const std::optional<Bytes> stored = disk_->Get(key, platform::MostPictureBytes(fit))) {
      // Kept by an earlier version in another form: converted once here.
      if (platform::Picture picture = platform::InPaintedForm(platform::PictureFromBytes(*stored))) {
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
  if (platform::Picture found = Find(key, fit)) return found;
  platform::Picture made = make();
  if (made && !made->isNull()) KeepMade(key, made);
  return made;
}

// The encoding and the disk write wait: a first start would otherwise pay
// them beside its visible decodes.
void CardPictureStore::KeepMade(const Bytes& key, const platform::Picture& made) {
  Keep(key, made);
  if (!disk_) return;
  std::function<void()> write = [disk = disk_, key, made] {
    const Bytes value = platform::PictureToBytes(made);
    if (!value.empty()) disk->Put(key, value);
  };
  if (later_) {
    later_(std::move(write));
  } else {
    write();
  }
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
