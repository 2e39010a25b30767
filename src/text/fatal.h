// The fatal stop: the one way the program ends on an index out of range, an
// integer division by zero or memory exhaustion.
//
// Memory exhaustion: this library replaces the global operator new/new[]
// (fatal.cpp, linked into every program that uses any stop), so a failed
// allocation anywhere ends in the stop "分配 %d 字节内存失败!"; the nothrow
// forms still return null. Sanitizer builds keep their own allocator and do
// not replace it.
#pragma once

#include <cstddef>

#include "base/types.h"

namespace cb {

inline constexpr int kFatalIndexAboveCount = 1;
inline constexpr int kFatalIndexBelowOne = 4;

// The stop's text: "运行时出错!\r\n", then "\r\n错误代码：<code>\r\n" when
// code is not 0, "\r\n错误信息：<message>\r\n" when the message is not empty,
// "\r\n<a>, <b>" and "\r\n" (all in 936).
Text ComposeFatalText(int code, const Text& message, int a, int b);

// Shows the composed text captioned "错误" through the presenter on the
// calling thread, then ends the process with status -1 (255). On the main
// thread the registered exit routines run first; on any other thread they do
// not (they would race with the main thread still running) and the process
// ends at once. A second stop raised meanwhile on another thread waits for
// the first; a stop raised inside the presenter or an exit routine ends the
// process at once.
[[noreturn]] void RaiseFatalError(int code, const Text& message, int a, int b);

// Stop 1 or 4 for a 1-based position outside 1..count; returns otherwise.
// The context integers are the position and the count.
void CheckIndex(long long position, long long count);

// The stop "分配 <bytes> 字节内存失败!" (code 0, context 0, 0).
[[noreturn]] void RaiseOutOfMemory(std::size_t bytes);

// Shows a stop to the user; it runs on the raising thread and must return
// when the user has acknowledged. Texts are in 936.
using FatalPresenter = void (*)(const Text& caption, const Text& message);

// Installs the presenter (nullptr restores the default, which writes the
// composed text in UTF-8 to stderr). Safe on any thread.
void SetFatalPresenter(FatalPresenter presenter);

// Adds a routine run, in reverse order of registration, when the process
// ends: at a normal exit, and before it ends from a stop raised on the main
// thread. Up to 16 are kept; more are ignored.
void RegisterExitRoutine(void (*routine)());

}  // namespace cb
