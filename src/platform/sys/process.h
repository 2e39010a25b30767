// Process-level services of the POSIX platform layer.
#pragma once

#include <string>
#include <string_view>

namespace cb::platform {

// Full path of the running program file in UTF-8 (from /proc/self/exe);
// empty when it cannot be read.
std::string ExecutablePath();

// Makes the UTF-8 folder the process's current directory; false on failure.
bool ChangeDirectory(const std::string& utf8Folder);

// True on the process's initial thread.
bool IsMainThread();

// Lets the calling thread yield the processor to the program's other
// threads when they compete for it (a background worker, so that the
// window's thread is scheduled first). Best effort: nothing happens where it
// is not allowed.
void LowerThisThreadsPriority();

// Asks the scheduler to run the calling thread promptly when it wakes, ahead
// of a lowered thread that holds the processor at that moment (the window's
// thread, whose events wait while it waits). Keeps the thread's share of the
// processor as it is. Best effort: true when the scheduler took the request;
// where it knows no such request, the lowered threads' priority does what it
// can.
bool AskPromptWakeUpsForThisThread();

// Writes the bytes to standard error, whole, without buffering.
void WriteToStderr(std::string_view bytes);

// Flushes standard streams and ends the process with the status at once:
// no exit handlers, no static destructors (other threads may still run).
[[noreturn]] void ExitProcessNow(int status);

}  // namespace cb::platform
