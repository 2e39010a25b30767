// Pictures made before from the same file bytes for the same fit, kept so
// that a role shown again does not decode its big pictures again: in memory
// for this run and, given a folder, on disk for every later run.
#pragma once

#include <QtGlobal>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/work/background_work.h"
#include "base/types.h"
#include "files/disk_store.h"
#include "platform/ui/picture.h"

namespace cb {

struct CardPictureStoreLimits {
  // Bytes shorter than this decode quickly and are never kept.
  std::size_t smallestBytes = std::size_t{512} << 10;
  // Files up to this size are read whole before they are decoded; bigger
  // ones are decoded as they are read, never held whole.
  std::size_t wholeFileBytes = std::size_t{64} << 20;
  // The most picture memory (the kept images' own bytes) held at once; the
  // least recently used pictures are given up first.
  qint64 keptImageBytes = qint64{24} << 20;
  // The folder (native path) the pictures are also kept in across runs;
  // empty: this run only.
  std::string diskFolder{};
  // The most the folder holds.
  std::uint64_t diskBytes = std::uint64_t{256} << 20;
};

// The program's limits with its disk folder under the user's cache folder
// (native path; empty: memory only).
CardPictureStoreLimits PictureStoreLimitsUnder(const std::string& cacheFolder);

// Disk writes queued on the decode lane below every other picture's work:
// they never hold up a picture the user waits for, and are dropped when the
// work stops. `work` outlives the store.
std::function<void(std::function<void()>)> WritesAfterPictures(BackgroundWork& work);

// A thread-safe store of pictures by the bytes they were made from (a
// fingerprint of the whole content and its length, not a file name or its
// time, so an edited file is made again and a copy under another name is
// not) and the fit they were made for.
class CardPictureStore {
 public:
  // Takes a disk write to run later, off the decoding thread and after the
  // work the user waits for; it may never run (the program ending): the
  // disk is a cache.
  using LaterWrites = std::function<void(std::function<void()> write)>;

  // Pictures made are written to the disk by `later`, or at once by the
  // thread that made them when it is empty.
  explicit CardPictureStore(CardPictureStoreLimits limits = {}, LaterWrites later = {});

  // The picture make() gives for these bytes and this fit: the kept one when
  // the same bytes were made for the same fit before (in memory, then on
  // disk), otherwise make()'s, kept when the bytes are at least
  // limits.smallestBytes long and the picture is not empty. make() runs
  // outside the lock, so two threads may make the same picture at once; both
  // get a correct picture. Safe on any thread.
  platform::Picture Get(const Bytes& bytes, const platform::PictureFit& fit,
                        const std::function<platform::Picture()>& make);
  platform::Picture Get(std::string_view bytes, const platform::PictureFit& fit,
                        const std::function<platform::Picture()>& make);

  // Makes a picture from a file's bytes.
  using FileMaker = std::function<platform::Picture(const platform::PictureData& data)>;

  // The same for the picture make() gives for the file's bytes (936 path).
  // A file up to limits.wholeFileBytes is read whole into the thread's own
  // buffer (the decoders' fast path) and looked up by its bytes; a bigger one
  // is looked up by a print of its content read in pieces and, when it has
  // to be made, handed to make() as it is read and kept under the print of
  // exactly the bytes make() was given. A file that cannot be read gives
  // make() no bytes.
  platform::Picture GetFile(const Text& path, const platform::PictureFit& fit, const FileMaker& make);

  // make() given the file's bytes, in the same two ways, with no store.
  static platform::Picture MakeFromFile(const Text& path, const FileMaker& make,
                                        std::size_t wholeFileBytes = CardPictureStoreLimits{}.wholeFileBytes);

  // Gives up every picture kept in memory (what items show stays; the disk
  // keeps its own).
  void Clear();

  // The image bytes held in memory now, and how many pictures.
  qint64 keptImageBytes() const;
  int keptCount() const;
  // Pictures taken from the disk so far.
  int diskHits() const { return diskHits_.load(); }

 private:
  struct Entry {
    Bytes key;
    platform::Picture picture;
    qint64 bytes = 0;
  };

  static Bytes KeyOf(std::string_view bytes, const platform::PictureFit& fit);
  // The picture kept under the key, in memory or else on disk (no larger
  // than a picture drawn for the fit); null: none.
  platform::Picture Find(const Bytes& key, const platform::PictureFit& fit);
  void Keep(const Bytes& key, const platform::Picture& picture);
  // Keeps a picture just made: in memory now, on disk through the later
  // writes.
  void KeepMade(const Bytes& key, const platform::Picture& made);

  const CardPictureStoreLimits limits_;
  const LaterWrites later_;
  // Shared with the writes still to run.
  std::shared_ptr<DiskStore> disk_;  // null: memory only
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  qint64 keptBytes_ = 0;
  std::atomic<int> diskHits_{0};
};

}  // namespace cb
