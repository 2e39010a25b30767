// This test program's own translation endpoint: each test points it at its
// loopback service; with none, requests go to a closed loopback port and
// fail at once.
#include <mutex>
#include <string>

#include "app/translation_service_test_support.h"
#include "translate/translation_url.h"

namespace cb {
namespace {

std::mutex endpointMutex;
std::string endpoint;

const char kNoService[] = "https://127.0.0.1:9/none";

}  // namespace

Text TranslationUrl() {
  std::lock_guard lock(endpointMutex);
  return Text(endpoint.empty() ? kNoService : endpoint);
}

namespace apptest {

void PointTranslationsAt(const std::string& url) {
  std::lock_guard lock(endpointMutex);
  endpoint = url;
}

void StopPointingAt(const std::string& url) {
  std::lock_guard lock(endpointMutex);
  if (endpoint == url) endpoint.clear();
}

}  // namespace apptest
}  // namespace cb
