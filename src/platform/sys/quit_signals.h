// SIGTERM and SIGINT turned into something an event loop can wait on.
#pragma once

namespace cb::platform {

// Installs handlers for SIGTERM and SIGINT that write one byte to a pipe
// (all a handler may safely do). Returns the pipe's read end, or -1 when no
// pipe could be made (the signals then keep their default action). Call once,
// before any thread starts; later calls return the same descriptor.
int CatchQuitSignals();

// The read end CatchQuitSignals made, or -1 before it ran.
int QuitSignalDescriptor();

// Reads every byte waiting on the pipe, so the next signal wakes a watcher
// again. Never blocks.
void DrainQuitSignals();

}  // namespace cb::platform
