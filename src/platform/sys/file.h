// Whole-file reading of the POSIX platform layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cb::platform {

// The content of the regular file at a path as the file system names it
// (NativePath of a 936 path), read under a shared flock taken without
// waiting. Anything but a regular file, a file locked exclusively by another
// holder, an open or read failure all give an empty string; a file that
// shrinks while read gives what arrived.
std::string ReadRegularFile(const std::string& nativePath);

// The same file read as ReadRegularFile reads it, handed over in pieces of
// at most pieceBytes through one reused buffer, so that a big file is never
// held whole: `size` is told the file's size first (and may stop there by
// giving false), then `piece` each piece in order. False (and maybe some
// pieces handed over) when stopped or on any failure.
bool ReadRegularFileInPieces(const std::string& nativePath, std::size_t pieceBytes,
                             const std::function<bool(std::uint64_t size)>& size,
                             const std::function<void(std::string_view piece)>& piece);

}  // namespace cb::platform
