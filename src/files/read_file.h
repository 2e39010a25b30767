// Reading a whole file into Bytes.
#pragma once

#include "base/types.h"

namespace cb {

// The whole content of the file at a 936 path, each folder and the file
// found under its UTF-8 name or else its raw 936 name. The empty path, a missing
// file, a folder or anything else that is not a regular file, a file locked
// exclusively by a writer (flock; Linux has no share modes, so this is the
// closest cooperative form of "others may read but not write"), an empty
// file and a read error all give empty Bytes; a file that shrinks while read
// gives what arrived. Nothing is reported.
Bytes ReadWholeFile(const Text& path);

}  // namespace cb
