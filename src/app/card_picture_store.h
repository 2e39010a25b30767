// Pictures made before from the same file bytes for the same fit, kept so
// that a role shown again does not decode its big pictures again.
#pragma once

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

#include "base/types.h"
#include "platform/ui/picture.h"

namespace cb {

struct CardPictureStoreLimits {
  // Bytes shorter than this decode quickly and are never kept.
  std::size_t smallestBytes = std::size_t{512} << 10;
  // The most picture memory (the kept images' own bytes) held at once; the
  // least recently used pictures are given up first.
  qint64 keptImageBytes = qint64{24} << 20;
};

// A thread-safe store of pictures by the bytes they were made from (a
// fingerprint of the whole content and its length, not a file name, so an
// edited file is made again) and the fit they were made for.
class CardPictureStore {
 public:
  explicit CardPictureStore(CardPictureStoreLimits limits = {});

  // The picture make() gives for these bytes and this fit: the kept one when
  // the same bytes were made for the same fit before, otherwise make()'s,
  // kept when the bytes are at least limits.smallestBytes long and the
  // picture is not empty. make() runs outside the lock, so two threads may
  // make the same picture at once; both get a correct picture. Safe on any
  // thread.
  platform::Picture Get(const Bytes& bytes, const platform::PictureFit& fit, const std::function<platform::Picture()>& make);

  // Gives up every kept picture (what items show stays).
  void Clear();

  // The image bytes held now, and how many pictures.
  qint64 keptImageBytes() const;
  int keptCount() const;

 private:
  struct Key {
    std::uint64_t first = 0, second = 0;
    std::size_t length = 0;
    int width = 0, height = 0;
    double ratio = 1.0;
    int aspect = 0;
    bool operator==(const Key&) const = default;
  };
  struct Entry {
    Key key;
    platform::Picture picture;
    qint64 bytes = 0;
  };

  static Key KeyOf(const Bytes& bytes, const platform::PictureFit& fit);

  const CardPictureStoreLimits limits_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  qint64 keptBytes_ = 0;
};

}  // namespace cb
