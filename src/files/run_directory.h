// The run directory: the folder that holds the program file, from which every
// path of the program is built.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/types.h"

namespace cb {

// Called once at start-up before any window exists: fixes the run directory
// and makes it the process's current directory. Returns false when the
// current directory could not be changed (the run directory is still fixed).
bool InitRunDirectory();

// The folder of the program file (from /proc/self/exe, each component in 936
// as FileNameTo936 gives it) without a trailing "/"; empty for a program in
// "/" or when the path is unknown.
// Computed once, by InitRunDirectory or by the first call; safe on any thread.
Text RunDirectory();

// 0-based index of the last "/" of a 936 path, walking it character by
// character so that the second byte of a two-byte character never counts;
// npos when it holds none.
std::size_t LastPathSeparator(std::string_view path);

// The part of a 936 path before its last "/" (as LastPathSeparator finds
// it); empty when it holds none.
Text FolderOfPath(const Text& path);

}  // namespace cb
