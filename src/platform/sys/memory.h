// How the C library's allocator serves this program. The program's big
// blocks (megabyte texts, decoded pictures, translation replies) are made
// and freed on many worker threads; left to its defaults the allocator
// keeps what they freed, one arena per thread, and the resident memory
// drifts up over hours of use.
#pragma once

namespace cb::platform {

// Once, before the worker threads start: blocks of 128 KiB and more get
// pages of their own, given back to the system as soon as they are freed,
// and the threads share a few arenas instead of one each. Safe to call more
// than once.
void ShareAllocatorArenas();

}  // namespace cb::platform
