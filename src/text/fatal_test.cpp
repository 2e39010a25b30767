/*
 * Tests the fatal stop: the layout of ComposeFatalText, then death tests that run each stop in a
 * child process. Each death test checks for exit status 255 and the exact stderr output. Expected
 * texts are UTF-8; LocalText turns them into 936 before comparing, and presenters convert back to
 * UTF-8 before writing.
 */
#include "text/fatal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <thread>

#include "platform/codepage/codepage.h"
#include "testing/fatal_test_support.h"
#include "text/local.h"

namespace cb {
namespace {

TEST(FatalTextTest, PiecesAppearOnlyWhenGiven) {
  struct Case {
    int code;
    const char* message;  // UTF-8
    int a, b;
    const char* expected;  // UTF-8
  };
  // The code and message lines drop out independently: code 0 omits the code line and an empty
  // message omits the message line, while the context pair always appears.
  const Case cases[] = {
      {4, "数组成员引用下标必须大于等于1", 0, 5,
       "运行时出错!\r\n\r\n错误代码：4\r\n\r\n错误信息：数组成员引用下标必须大于等于1\r\n\r\n0, 5\r\n"},
      {0, "不能整除于零", 0, 0, "运行时出错!\r\n\r\n错误信息：不能整除于零\r\n\r\n0, 0\r\n"},
      {7, "", -1, 2, "运行时出错!\r\n\r\n错误代码：7\r\n\r\n-1, 2\r\n"},
      {0, "", 0, 0, "运行时出错!\r\n\r\n0, 0\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComposeFatalText(c.code, LocalText(c.message), c.a, c.b), LocalText(c.expected));
  }
}

// Brackets the caption ahead of the message, so the expected output proves that the caption
// reached the presenter.
void ShowCaptionAndMessage(const Text& caption, const Text& message) {
  const std::string shown = "[" + platform::Cp936ToUtf8(caption.view()) + "]" + platform::Cp936ToUtf8(message.view());
  std::fputs(shown.c_str(), stderr);
}

void FirstExitRoutine() { std::fputs("first routine\n", stderr); }
void SecondExitRoutine() { std::fputs("second routine\n", stderr); }

TEST(FatalDeathTest, PresenterGetsTheCaptionAndExitRoutinesRunNewestFirst) {
  // The routines were registered first then second, so they print in reverse order after the
  // presenter's output.
  EXPECT_EXIT(
      {
        SetFatalPresenter(ShowCaptionAndMessage);
        RegisterExitRoutine(FirstExitRoutine);
        RegisterExitRoutine(SecondExitRoutine);
        RaiseFatalError(9, Text("boom"), 1, 2);
      },
      testing::ExitedWithCode(255),
      fataltest::Exactly("[错误]运行时出错!\r\n\r\n错误代码：9\r\n\r\n错误信息：boom\r\n\r\n1, 2\r\n"
                         "second routine\nfirst routine\n"));
}

// The worker's stop ends the process before join returns. So neither "worker returned" nor the
// routine's line is printed, and the status is 255 rather than 0.
TEST(FatalDeathTest, AStopOnAWorkerThreadSkipsTheExitRoutines) {
  EXPECT_EXIT(
      {
        RegisterExitRoutine(FirstExitRoutine);
        std::thread worker([] { RaiseFatalError(0, Text("worker"), 0, 0); });
        worker.join();
        std::fputs("worker returned\n", stderr);
        std::exit(0);
      },
      testing::ExitedWithCode(255),
      fataltest::Exactly("运行时出错!\r\n\r\n错误信息：worker\r\n\r\n0, 0\r\n"));
}

// Whichever thread claims the stop first prints its message while the other sleeps, so exactly one
// message appears.
TEST(FatalDeathTest, TwoStopsAtOnceShowOneMessage) {
  EXPECT_EXIT(
      {
        std::thread first([] { RaiseFatalError(0, Text("one"), 0, 0); });
        std::thread second([] { RaiseFatalError(0, Text("two"), 0, 0); });
        first.join();
        second.join();
      },
      testing::ExitedWithCode(255),
      "^运行时出错!\r\n\r\n错误信息：(one|two)\r\n\r\n0, 0\r\n$");
}

// The nested raise meets the per-thread reentry flag and exits with -1 before anything is written,
// so stderr stays empty.
void FailingPresenter(const Text&, const Text&) { RaiseFatalError(1, Text("again"), 0, 0); }

TEST(FatalDeathTest, AStopInsideThePresenterEndsAtOnce) {
  EXPECT_EXIT(
      {
        SetFatalPresenter(FailingPresenter);
        RaiseFatalError(0, Text("first"), 0, 0);
      },
      testing::ExitedWithCode(255), "^$");
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerAllocator = true;
#else
constexpr bool kSanitizerAllocator = false;
#endif

TEST(FatalDeathTest, MemoryExhaustionIsAFatalStopNamingTheSize) {
  if (kSanitizerAllocator) GTEST_SKIP() << "the sanitizer's allocator reports this itself";
  // 1 << 50 is 1125899906842624, the byte count expected in the message; volatile makes the size a
  // value read at run time.
  volatile std::size_t huge = std::size_t{1} << 50;
  EXPECT_EXIT(
      {
        void* memory = ::operator new(huge);
        std::fprintf(stderr, "got %p\n", memory);
        std::exit(0);
      },
      testing::ExitedWithCode(255),
      fataltest::Exactly(
          "运行时出错!\r\n\r\n错误信息：分配 1125899906842624 字节内存失败!\r\n\r\n0, 0\r\n"));
  EXPECT_EXIT(
      {
        auto* block = new char[huge];
        std::fprintf(stderr, "got %p\n", static_cast<void*>(block));
        std::exit(0);
      },
      testing::ExitedWithCode(255), "分配 1125899906842624 字节内存失败!");
}

// The nothrow form skips the stop and returns null, and deleting null is allowed.
TEST(FatalTest, NothrowAllocationStillReturnsNull) {
  if (kSanitizerAllocator) GTEST_SKIP() << "the sanitizer's allocator reports this itself";
  volatile std::size_t huge = std::size_t{1} << 50;
  void* memory = ::operator new(huge, std::nothrow);
  EXPECT_EQ(memory, nullptr);
  ::operator delete(memory);
}

}  // namespace
}  // namespace cb
