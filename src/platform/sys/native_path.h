// Paths of the program's 936 texts as the file system names them.
#pragma once

#include <string>
#include <string_view>

namespace cb::platform {

// The bytes to hand the file system for a 936 path. A data set made on
// Windows arrives with its names either converted to UTF-8 or as the raw
// 936 bytes, so each "/"-separated component, folder by folder down to the
// last one, is taken in its UTF-8 form and, when no entry of that name
// exists there, as its raw bytes. A component found under neither name
// keeps its UTF-8 form, and so does everything after it. Components split
// as 936 text does: a byte from 0x80 up takes the next byte with it.
//
// Windows matches names without regard to ASCII letter case, and data sets
// made there rely on it ("卡牌1.JPG" opened as "卡牌1.jpg"): a component
// found under neither exact name is matched against the folder's entries
// with A-Z and a-z taken as equal (other bytes, and the trail byte of a raw
// 936 character, compared exactly), the first in DirectoryReader's listing
// order winning. A path that exists as given costs a single lookup.
std::string NativePath(std::string_view path936);

}  // namespace cb::platform
