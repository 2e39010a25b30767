#include "text/fatal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <thread>

#include "platform/codepage/codepage.h"
#include "platform/sys/process.h"

namespace cb {

namespace {

// The stop's fixed texts in 936.
constexpr std::string_view kHeading = "\xD4\xCB\xD0\xD0\xCA\xB1\xB3\xF6\xB4\xED!";   // 运行时出错!
constexpr std::string_view kCodeLabel = "\xB4\xED\xCE\xF3\xB4\xFA\xC2\xEB\xA3\xBA";  // 错误代码：
constexpr std::string_view kMessageLabel =
    "\xB4\xED\xCE\xF3\xD0\xC5\xCF\xA2\xA3\xBA";                       // 错误信息：
constexpr std::string_view kCaption = "\xB4\xED\xCE\xF3";              // 错误
constexpr std::string_view kAboveCount =                                // 数组成员引用下标超出定义范围
    "\xCA\xFD\xD7\xE9\xB3\xC9\xD4\xB1\xD2\xFD\xD3\xC3\xCF\xC2\xB1\xEA\xB3\xAC\xB3\xF6\xB6\xA8\xD2"
    "\xE5\xB7\xB6\xCE\xA7";
constexpr std::string_view kBelowOne =  // 数组成员引用下标必须大于等于1
    "\xCA\xFD\xD7\xE9\xB3\xC9\xD4\xB1\xD2\xFD\xD3\xC3\xCF\xC2\xB1\xEA\xB1\xD8\xD0\xEB\xB4\xF3\xD3"
    "\xDA\xB5\xC8\xD3\xDA"
    "1";
constexpr std::string_view kAllocate = "\xB7\xD6\xC5\xE4 ";                                 // 分配
constexpr std::string_view kAllocateFailed = " \xD7\xD6\xBD\xDA\xC4\xDA\xB4\xE6\xCA\xA7\xB0\xDC!";  // 字节内存失败!

void WriteToStderrPresenter(const Text& /*caption*/, const Text& message) {
  platform::WriteToStderr(platform::Cp936ToUtf8(message.view()));
}

std::atomic<FatalPresenter> g_presenter{nullptr};

// A fixed table, so that neither registering nor running takes a lock or
// memory (a stop may come from a failed allocation anywhere).
constexpr std::size_t kMaxExitRoutines = 16;
std::array<std::atomic<void (*)()>, kMaxExitRoutines> g_exitRoutines{};
std::atomic<std::size_t> g_exitRoutineCount{0};

// The registered routines, newest first.
void RunExitRoutines() {
  for (std::size_t i = std::min(g_exitRoutineCount.load(), kMaxExitRoutines); i > 0; --i) {
    if (auto routine = g_exitRoutines[i - 1].load()) routine();
  }
}

thread_local bool t_inStop = false;
std::atomic_flag g_stopClaimed = ATOMIC_FLAG_INIT;

}  // namespace

Text ComposeFatalText(int code, const Text& message, int a, int b) {
  std::string text(kHeading);
  text += "\r\n";
  if (code != 0) {
    text += "\r\n";
    text += kCodeLabel;
    text += std::to_string(code);
    text += "\r\n";
  }
  if (!message.empty()) {
    text += "\r\n";
    text += kMessageLabel;
    text += message.view();
    text += "\r\n";
  }
  text += "\r\n";
  text += std::to_string(a);
  text += ", ";
  text += std::to_string(b);
  text += "\r\n";
  return Text(std::move(text));
}

void RaiseFatalError(int code, const Text& message, int a, int b) {
  if (t_inStop) {
    // A stop inside the presenter or an exit routine (memory ran out while
    // showing the first one, say): nothing more can be shown safely.
    platform::ExitProcessNow(-1);
  }
  t_inStop = true;
  if (g_stopClaimed.test_and_set()) {
    // Another thread's stop is already ending the process; stay out of its way.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  const Text text = ComposeFatalText(code, message, a, b);
  FatalPresenter presenter = g_presenter.load();
  (presenter != nullptr ? presenter : WriteToStderrPresenter)(Text(kCaption), text);

  // Exit routines touch state the main thread owns, so only a stop on the
  // main thread runs them; a worker's stop ends the process directly.
  if (platform::IsMainThread()) RunExitRoutines();
  // No static destructors: other threads may still be running.
  platform::ExitProcessNow(-1);
}

void CheckIndex(long long position, long long count) {
  if (position < 1) {
    RaiseFatalError(kFatalIndexBelowOne, Text(kBelowOne), static_cast<int>(position),
                    static_cast<int>(count));
  }
  if (position > count) {
    RaiseFatalError(kFatalIndexAboveCount, Text(kAboveCount), static_cast<int>(position),
                    static_cast<int>(count));
  }
}

void RaiseOutOfMemory(std::size_t bytes) {
  std::string message(kAllocate);
  message += std::to_string(bytes);
  message += kAllocateFailed;
  RaiseFatalError(0, Text(std::move(message)), 0, 0);
}

void SetFatalPresenter(FatalPresenter presenter) { g_presenter.store(presenter); }

void RegisterExitRoutine(void (*routine)()) {
  if (routine == nullptr) return;
  // A normal exit runs the same routines; a stop ends the process without
  // the atexit handlers, so nothing runs twice.
  static const bool atNormalExit = std::atexit(RunExitRoutines) == 0;
  (void)atNormalExit;
  const std::size_t slot = g_exitRoutineCount.fetch_add(1);
  if (slot < kMaxExitRoutines) g_exitRoutines[slot].store(routine);
}

}  // namespace cb

// Every program that links this library also links this object (see the
// anchor below), so a failed allocation anywhere ends in the fatal stop with
// the size asked for. The sanitizers bring their own allocator and reports.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CB_KEEP_SYSTEM_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define CB_KEEP_SYSTEM_ALLOCATOR 1
#endif
#endif

// Referenced from the link line of every program using cb_text.
extern "C" const int cb_fatal_link_anchor = 0;

#ifndef CB_KEEP_SYSTEM_ALLOCATOR

namespace {

void* AllocateOrStop(std::size_t bytes) {
  const std::size_t size = bytes == 0 ? 1 : bytes;
  for (;;) {
    if (void* memory = std::malloc(size)) return memory;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) cb::RaiseOutOfMemory(bytes);
    handler();
  }
}

void* AllocateAligned(std::size_t bytes, std::align_val_t alignment) noexcept {
  std::size_t align = static_cast<std::size_t>(alignment);
  if (align < sizeof(void*)) align = sizeof(void*);
  void* memory = nullptr;
  if (posix_memalign(&memory, align, bytes == 0 ? 1 : bytes) != 0) return nullptr;
  return memory;
}

void* AllocateAlignedOrStop(std::size_t bytes, std::align_val_t alignment) {
  for (;;) {
    if (void* memory = AllocateAligned(bytes, alignment)) return memory;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) cb::RaiseOutOfMemory(bytes);
    handler();
  }
}

}  // namespace

void* operator new(std::size_t bytes) { return AllocateOrStop(bytes); }
void* operator new[](std::size_t bytes) { return AllocateOrStop(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return std::malloc(bytes == 0 ? 1 : bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  return std::malloc(bytes == 0 ? 1 : bytes);
}
void* operator new(std::size_t bytes, std::align_val_t alignment) {
  return AllocateAlignedOrStop(bytes, alignment);
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
  return AllocateAlignedOrStop(bytes, alignment);
}
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(bytes, alignment);
}
void* operator new[](std::size_t bytes, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return AllocateAligned(bytes, alignment);
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}

#endif  // CB_KEEP_SYSTEM_ALLOCATOR
