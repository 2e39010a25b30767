// The translation endpoint of a test or benchmark program that runs its own
// loopback service. Such a program defines the endpoint constant once, in
// one of its files, as
//   Text TranslationUrl() { return Text(testsupport::TranslationEndpoint::Get()); }
// so that its libraries stay built once, and points it at a service with Set.
#pragma once

#include <mutex>
#include <string>
#include <utility>

namespace cb::testsupport {

class TranslationEndpoint {
 public:
  static constexpr const char* kNoService = "https://127.0.0.1:9/none";

  // Nothing listens at the first value: requests made before a test points
  // the endpoint at its service fail at once.
  static std::string Get() {
    std::lock_guard lock(Mutex());
    return Value();
  }
  // Returns the endpoint it replaces.
  static std::string Set(std::string url) {
    std::lock_guard lock(Mutex());
    return std::exchange(Value(), std::move(url));
  }
  // Back to no service, when the endpoint still is `url`.
  static void Reset(const std::string& url) {
    std::lock_guard lock(Mutex());
    if (Value() == url) Value() = kNoService;
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::string& Value() {
    static std::string value = kNoService;
    return value;
  }
};

}  // namespace cb::testsupport
