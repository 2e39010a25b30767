#include "platform/script/script_host.h"

#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

#include "duktape.h"
#include "platform/codepage/codepage.h"
#include "platform/script/block_pool.h"

namespace cb::platform {

namespace {

std::atomic<std::int64_t> testTimeoutMs{0};
std::atomic<bool> failCreation{false};

// Compiled fixed scripts (bytecode dumps), by their UTF-8 text. Entries are
// never removed, so their bytes stay put while an engine loads them.
std::mutex compiledMutex;
std::unordered_map<std::string, std::string>& CompiledScripts() {
  static auto* scripts = new std::unordered_map<std::string, std::string>();
  return *scripts;
}

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The heap's user data: what the allocator, the time-out check and the fatal
// handler of one engine share.
struct ScriptHost::Heap {
  duk_context* ctx = nullptr;
  std::size_t used = 0;  // bytes handed to the engine
  std::size_t cap = std::numeric_limits<std::size_t>::max();
  bool overBudget = false;  // an allocation was refused during this run
  bool expired = false;     // the deadline passed during this run
  bool running = false;
  std::int64_t deadlineNs = 0;
  unsigned allocations = 0;
  std::jmp_buf* escape = nullptr;
  BlockPool pool;  // the engine's memory; outlives the engine's own teardown
  // Short scripts run before, compiled, by their 936 text: the JSON reading
  // runs the same few statements for every reply, and compiling them again
  // each time was most of its cost. The functions live in the engine's
  // stash at these slots; a full table starts over from slot 0.
  std::unordered_map<std::string, int> evalSlots, programSlots;
  int nextSlot = 0;
};

}  // namespace cb::platform

using cb::platform::ScriptHost;

// Called by the engine's interrupt counter about twice a millisecond while
// bytecode runs; true makes the engine throw an error that script cannot
// catch for good (it is raised again at every later check).
extern "C" duk_bool_t cb_script_timeout_check(void* udata) {
  auto* heap = static_cast<ScriptHost::Heap*>(udata);
  if (heap == nullptr || !heap->running) return 0;
  if (cb::platform::NowNs() >= heap->deadlineNs) heap->expired = true;
  return (heap->overBudget || heap->expired) ? 1 : 0;
}

// Asked by the engine before it retries a refused allocation after a full
// collection: a run being stopped gets no retries.
extern "C" duk_bool_t cb_script_stopping(void* udata) {
  auto* heap = static_cast<ScriptHost::Heap*>(udata);
  return (heap != nullptr && heap->running && (heap->overBudget || heap->expired)) ? 1 : 0;
}

namespace cb::platform {

namespace {

// Each block carries its size in front, so that frees and reallocations
// keep the count of bytes in use exact.
constexpr std::size_t kHeader = alignof(std::max_align_t) > sizeof(std::size_t)
                                    ? alignof(std::max_align_t)
                                    : sizeof(std::size_t);

void* BlockStart(void* ptr) { return static_cast<char*>(ptr) - kHeader; }
std::size_t BlockSize(void* ptr) {
  std::size_t size;
  std::memcpy(&size, BlockStart(ptr), sizeof size);
  return size;
}
void* Payload(void* block, std::size_t size) {
  std::memcpy(block, &size, sizeof size);
  return static_cast<char*>(block) + kHeader;
}

// Allocations are refused once the run is past its deadline: slow built-ins
// (joins, sorts, string work) run no bytecode, so the time-out check alone
// would see the deadline late, but nearly all of them allocate. The clock is
// read every 16 allocations.
// Once a run has passed its budget or deadline, the running thread is made
// to check its deadline at the next instruction, and every later growth of
// that run is refused.
bool RefuseGrowth(ScriptHost::Heap* heap, std::size_t grow) {
  if (!heap->running) return grow > heap->cap - heap->used || grow > heap->cap;
  if (heap->expired || heap->overBudget) return grow > 0;
  if ((++heap->allocations & 15u) == 0 && NowNs() >= heap->deadlineNs) {
    heap->expired = true;
  } else if (grow > heap->cap - heap->used || grow > heap->cap) {
    heap->overBudget = true;
  } else {
    return false;
  }
  cb_script_interrupt_soon(heap->ctx);
  return true;
}

void* Alloc(void* udata, duk_size_t size) {
  auto* heap = static_cast<ScriptHost::Heap*>(udata);
  if (RefuseGrowth(heap, size)) return nullptr;
  void* block = heap->pool.Take(kHeader + size);
  if (block == nullptr) {
    heap->overBudget = true;
    return nullptr;
  }
  heap->used += size;
  return Payload(block, size);
}

void Free(void* udata, void* ptr) {
  if (ptr == nullptr) return;
  auto* heap = static_cast<ScriptHost::Heap*>(udata);
  const std::size_t size = BlockSize(ptr);
  heap->used -= size;
  heap->pool.Give(BlockStart(ptr), kHeader + size);
}

void* Realloc(void* udata, void* ptr, duk_size_t size) {
  if (ptr == nullptr) return Alloc(udata, size);
  if (size == 0) {
    Free(udata, ptr);
    return nullptr;
  }
  auto* heap = static_cast<ScriptHost::Heap*>(udata);
  const std::size_t old = BlockSize(ptr);
  if (RefuseGrowth(heap, size > old ? size - old : 0)) return nullptr;
  // The header (the block's size) moves with the block.
  void* block = heap->pool.Resize(BlockStart(ptr), kHeader + old, kHeader + size);
  if (block == nullptr) {
    heap->overBudget = true;
    return nullptr;
  }
  heap->used = heap->used - old + size;
  return Payload(block, size);
}

// The engine must never get control back from here: leave by longjmp to the
// guard of the current call, after which the heap is only destroyed.
void Fatal(void* udata, const char*) {
  auto* heap = static_cast<ScriptHost::Heap*>(udata);
  if (heap != nullptr && heap->escape != nullptr) std::longjmp(*heap->escape, 1);
  std::abort();
}

// Runs `fn` in a protected call of the engine. A fatal error comes back
// here by longjmp, so neither this frame nor any callback below it may hold
// an object with a destructor. Returns DUK_EXEC_SUCCESS, DUK_EXEC_ERROR, or
// -1 after a fatal error.
duk_int_t Guarded(ScriptHost::Heap* heap, duk_safe_call_function fn, void* args,
                  duk_idx_t nargs, duk_idx_t nrets) {
  std::jmp_buf escape;
  heap->escape = &escape;
  if (setjmp(escape) != 0) {
    heap->escape = nullptr;
    heap->running = false;
    return -1;
  }
  duk_int_t rc = duk_safe_call(heap->ctx, fn, args, nargs, nrets);
  heap->escape = nullptr;
  return rc;
}

// One bounded run: the budget and deadline armed for `fn`, disarmed after.
duk_int_t GuardedRun(ScriptHost::Heap* heap, duk_safe_call_function fn, void* args,
                     duk_idx_t nrets) {
  std::int64_t timeoutMs = testTimeoutMs.load();
  if (timeoutMs <= 0) timeoutMs = kScriptTimeout.count();
  heap->overBudget = false;
  heap->expired = false;
  heap->deadlineNs = NowNs() + timeoutMs * 1'000'000;
  heap->running = true;
  const duk_int_t rc = Guarded(heap, fn, args, 0, nrets);
  heap->running = false;
  return rc;
}

// The engine's own extras (finalizers, coroutines, its internals) are not
// plain script: the "Duktape" global goes.
duk_ret_t Prepare(duk_context* ctx, void*) {
  duk_push_global_object(ctx);
  duk_del_prop_string(ctx, -1, "Duktape");
  duk_pop(ctx);
  return 0;
}

// Scripts of up to this many bytes are kept compiled, this many at a time.
constexpr std::size_t kCachedScriptBytes = 256;
constexpr int kCachedScripts = 32;

struct CallArgs {
  const char* code;
  std::size_t length;
  bool program;  // AddCode: compile as a program, then call
  int slot;      // the stash slot of this script compiled, or -1
  bool compileIntoSlot;  // compile it and keep it there first
  bool keptInSlot;       // set once it compiled and was kept
  const char* compiled;       // a kept compiled program to run instead, or null
  std::size_t compiledLength;
  bool dumpCompiled;          // leave the compiled program's dump as the result
  int read;      // ScriptHost::Read as int (no C++ objects below the guard)
  double number;
  bool truth;
  bool hasText;  // the result string is left on the stack
  bool hasValue; // for general values: not null or undefined
  int type;      // duk type of the evaluated value
};

constexpr int kReadNumber = 1, kReadText = 2, kReadTruth = 3, kReadValue = 4;

struct GlobalTextArgs {
  const char* name;  // zero-terminated
  const char* text;
  std::size_t length;
};

duk_ret_t PutGlobalText(duk_context* ctx, void* udata) {
  auto* a = static_cast<GlobalTextArgs*>(udata);
  duk_push_lstring(ctx, a->text, a->length);
  duk_put_global_string(ctx, a->name);
  return 0;
}

// Leaves the script compiled on the stack: from its slot, or compiled now
// (and kept in its slot when asked).
void PushCompiled(duk_context* ctx, CallArgs* a) {
  if (!a->compileIntoSlot) {
    duk_push_heap_stash(ctx);
    duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(a->slot));
    duk_remove(ctx, -2);
    return;
  }
  duk_compile_lstring(ctx, a->program ? 0 : DUK_COMPILE_EVAL, a->code, a->length);
  duk_push_heap_stash(ctx);
  duk_dup(ctx, -2);
  duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(a->slot));
  duk_pop(ctx);
  a->keptInSlot = true;
}

duk_ret_t Call(duk_context* ctx, void* udata) {
  auto* a = static_cast<CallArgs*>(udata);
  if (a->slot >= 0) {
    // As duk_eval does it: eval code is called with the global object as
    // this; a program is called plainly.
    PushCompiled(ctx, a);
    if (a->program) {
      duk_call(ctx, 0);
    } else {
      duk_push_global_object(ctx);
      duk_call_method(ctx, 0);
    }
  } else if (a->program && a->compiled != nullptr) {
    void* buffer = duk_push_fixed_buffer(ctx, a->compiledLength);
    std::memcpy(buffer, a->compiled, a->compiledLength);
    duk_load_function(ctx);
    duk_call(ctx, 0);
  } else if (a->program) {
    duk_compile_lstring(ctx, 0, a->code, a->length);
    if (a->dumpCompiled) {
      duk_dup(ctx, -1);
      duk_dump_function(ctx);
      duk_insert(ctx, -2);  // [dump program]
      duk_call(ctx, 0);
      duk_pop(ctx);
      return 1;
    }
    duk_call(ctx, 0);
  } else {
    duk_eval_lstring(ctx, a->code, a->length);
  }
  a->type = duk_get_type(ctx, -1);
  bool nothing = a->type == DUK_TYPE_UNDEFINED || a->type == DUK_TYPE_NULL ||
                 a->type == DUK_TYPE_NONE;
  a->hasValue = !nothing;
  switch (a->read) {
    case kReadNumber:
      if (a->type == DUK_TYPE_NUMBER) {
        a->number = duk_get_number(ctx, -1);
      } else if (a->type == DUK_TYPE_BOOLEAN) {
        a->number = duk_get_boolean(ctx, -1) ? 1.0 : 0.0;
      } else if (a->type == DUK_TYPE_STRING) {
        double n = duk_to_number(ctx, -1);
        a->number = std::isnan(n) ? 0.0 : n;
      } else {
        a->number = 0.0;
      }
      break;
    case kReadTruth:
      a->truth = !nothing && duk_to_boolean(ctx, -1);
      break;
    case kReadText:
    case kReadValue:
      if (a->read == kReadValue && a->type == DUK_TYPE_NUMBER) {
        a->number = duk_get_number(ctx, -1);
      } else if (a->read == kReadValue && a->type == DUK_TYPE_BOOLEAN) {
        a->truth = duk_get_boolean(ctx, -1) != 0;
      } else if (!nothing) {
        duk_to_string(ctx, -1);  // may run the value's toString: still bounded
        a->hasText = true;
      }
      break;
    default:
      break;
  }
  return 1;
}

// The engine's strings are UTF-8 that may hold surrogates encoded one by one;
// decode leniently to UTF-16 so that such pairs join up again.
std::u16string EngineToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t len;
    std::uint32_t cp;
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2, cp = b & 0x1Fu;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, cp = b & 0x0Fu;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, cp = b & 0x07u;
    } else {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    bool ok = i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (!ok || cp > 0x10FFFF) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    if (cp <= 0xFFFF) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
    i += len;
  }
  return out;
}

}  // namespace

void ScriptHost::SetTimeoutForTesting(std::chrono::milliseconds timeout) {
  testTimeoutMs.store(timeout.count());
}

std::chrono::milliseconds ScriptHost::Timeout() {
  const auto ms = testTimeoutMs.load();
  return ms > 0 ? std::chrono::milliseconds(ms) : kScriptTimeout;
}

void ScriptHost::FailCreationForTesting(bool fail) { failCreation.store(fail); }

std::shared_ptr<ScriptHost> ScriptHost::Create() {
  if (failCreation.load()) return nullptr;
  auto heap = std::make_unique<Heap>();
  heap->ctx = duk_create_heap(Alloc, Realloc, Free, heap.get(), Fatal);
  if (heap->ctx == nullptr) return nullptr;
  if (Guarded(heap.get(), Prepare, nullptr, 0, 0) != DUK_EXEC_SUCCESS) {
    duk_destroy_heap(heap->ctx);
    return nullptr;
  }
  duk_set_top(heap->ctx, 0);
  // Armed only now: creating a heap under a small cap crashes the engine.
  heap->cap = kScriptMemoryBudget;
  return std::shared_ptr<ScriptHost>(new ScriptHost(std::move(heap)));
}

ScriptHost::ScriptHost(std::unique_ptr<Heap> heap) : heap_(std::move(heap)) {}

namespace {

// Destroys the heap under a guard of its own; a heap that fails even that
// is left behind rather than taking the program down.
void DestroyGuarded(ScriptHost::Heap* heap) {
  std::jmp_buf escape;
  heap->escape = &escape;
  if (setjmp(escape) != 0) {
    heap->escape = nullptr;
    return;
  }
  heap->cap = std::numeric_limits<std::size_t>::max();
  duk_destroy_heap(heap->ctx);
  heap->escape = nullptr;
}

}  // namespace

ScriptHost::~ScriptHost() {
  if (heap_ && heap_->ctx != nullptr) {
    // Also after a fatal error: destroying is the one thing still allowed.
    DestroyGuarded(heap_.get());
    heap_->ctx = nullptr;
  }
}

bool ScriptHost::SetLanguage(std::string_view language) {
  if (language == "JavaScript" || language == "JScript") {
    languageSet_ = true;
    return true;
  }
  return false;
}

ScriptValue ScriptHost::Run(std::string_view code, Read read, bool keepCompiled) {
  if (dead_ || !languageSet_) return {};
  Heap* heap = heap_.get();
  CallArgs args{};
  args.slot = -1;
  args.program = read == Read::kProgram;
  std::unordered_map<std::string, int>& slots = args.program ? heap->programSlots : heap->evalSlots;
  std::string key;
  if (!keepCompiled && code.size() <= kCachedScriptBytes) {
    key.assign(code);
    if (auto it = slots.find(key); it != slots.end()) {
      args.slot = it->second;
    } else {
      if (heap->nextSlot == kCachedScripts) {
        heap->evalSlots.clear();
        heap->programSlots.clear();
        heap->nextSlot = 0;
      }
      args.slot = heap->nextSlot;
      args.compileIntoSlot = true;
    }
  }
  std::string utf8;
  if (!(args.slot >= 0 && !args.compileIntoSlot)) {
    utf8 = EncodeUtf8(Decode936(code));
    args.code = utf8.data();
    args.length = utf8.size();
  }
  if (args.program && keepCompiled) {
    std::lock_guard lock(compiledMutex);
    auto it = CompiledScripts().find(utf8);
    if (it != CompiledScripts().end()) {
      args.compiled = it->second.data();
      args.compiledLength = it->second.size();
    } else {
      args.dumpCompiled = true;
    }
  }
  args.read = read == Read::kNumber ? kReadNumber
              : read == Read::kText ? kReadText
              : read == Read::kTruth ? kReadTruth
              : read == Read::kValue ? kReadValue
                                      : 0;
  duk_int_t rc = GuardedRun(heap, Call, &args, 1);
  if (rc == -1) {
    dead_ = true;
    return {};
  }
  if (args.keptInSlot) {
    slots.emplace(std::move(key), args.slot);
    ++heap->nextSlot;
  }
  // A run that touched the memory budget is refused even when the script
  // caught the allocation error and went on.
  bool ok = rc == DUK_EXEC_SUCCESS && !heap->overBudget && !heap->expired;
  ScriptValue result;
  if (ok && args.dumpCompiled) {
    duk_size_t size = 0;
    const void* dump = duk_get_buffer_data(heap->ctx, -1, &size);
    if (dump != nullptr && size > 0) {
      std::lock_guard lock(compiledMutex);
      CompiledScripts().try_emplace(utf8, static_cast<const char*>(dump), size);
    }
  }
  if (ok) {
    switch (read) {
      case Read::kProgram:
      case Read::kNone:
        result = true;
        break;
      case Read::kNumber:
        result = args.number;
        break;
      case Read::kTruth:
        result = args.truth;
        break;
      case Read::kText:
      case Read::kValue:
        if (args.hasText) {
          duk_size_t len = 0;
          const char* s = duk_get_lstring(heap->ctx, -1, &len);
          result = Encode936(EngineToUtf16(std::string_view(s ? s : "", s ? len : 0)));
        } else if (read == Read::kValue && args.type == DUK_TYPE_NUMBER) {
          result = args.number;
        } else if (read == Read::kValue && args.type == DUK_TYPE_BOOLEAN) {
          result = args.truth;
        }
        break;
    }
  }
  duk_set_top(heap->ctx, 0);
  return result;
}

bool ScriptHost::AddCode(std::string_view code, bool keepCompiled) {
  return std::holds_alternative<bool>(Run(code, Read::kProgram, keepCompiled));
}

bool ScriptHost::Eval(std::string_view code) {
  return std::holds_alternative<bool>(Run(code, Read::kNone));
}

double ScriptHost::EvalNumber(std::string_view code) {
  ScriptValue v = Run(code, Read::kNumber);
  return std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
}

std::string ScriptHost::EvalText(std::string_view code) {
  ScriptValue v = Run(code, Read::kText);
  return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
}

bool ScriptHost::EvalTruth(std::string_view code) {
  ScriptValue v = Run(code, Read::kTruth);
  return std::holds_alternative<bool>(v) && std::get<bool>(v);
}

ScriptValue ScriptHost::EvalValue(std::string_view code) { return Run(code, Read::kValue); }

bool ScriptHost::SetGlobalText(std::string_view name, std::string_view text) {
  if (dead_ || !languageSet_ || name.empty()) return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '_';
    if (!plain) return false;
  }
  const std::string nameZ(name);
  const std::string utf8 = EncodeUtf8(Decode936(text));
  Heap* heap = heap_.get();
  GlobalTextArgs args{nameZ.c_str(), utf8.data(), utf8.size()};
  const duk_int_t rc = GuardedRun(heap, PutGlobalText, &args, 0);
  if (rc == -1) {
    dead_ = true;
    return false;
  }
  duk_set_top(heap->ctx, 0);
  return rc == DUK_EXEC_SUCCESS && !heap->overBudget && !heap->expired;
}

}  // namespace cb::platform
