// The path separator of this port: "/" wherever a Windows path would have "\\".
#pragma once

namespace cb {

inline constexpr char kPathSeparator = '/';

}  // namespace cb
