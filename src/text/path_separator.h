// The path separator: "/" wherever a Windows path would have "\\", so data
// paths built from Windows-style rules work on this file system.
#pragma once

namespace cb {

inline constexpr char kPathSeparator = '/';

}  // namespace cb
