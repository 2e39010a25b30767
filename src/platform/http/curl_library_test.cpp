#include "platform/http/curl_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/http/http.h"

namespace cb::platform {
namespace {

bool CurlIsLoaded() {
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return false;
  dlclose(library);  // only drops the reference NOLOAD took
  return true;
}

// Run in a fresh process (the threadsafe death-test style re-runs this test
// alone), since any earlier exchange in this program would have loaded it.
TEST(CurlLibraryDeathTest, IsLoadedByTheFirstClientNotWithTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (CurlIsLoaded()) std::_Exit(1);
        HttpClient client;
        if (!client.IsOpen() || !CurlIsLoaded()) std::_Exit(2);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(CurlLibrary, GivesEveryEntryPoint) {
  const CurlLibrary* api = LoadCurlLibrary();
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api, LoadCurlLibrary());  // loaded once
  CURL* curl = api->easy_init();
  ASSERT_NE(curl, nullptr);
  EXPECT_EQ(api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L), CURLE_OK);
  api->easy_cleanup(curl);
}

}  // namespace
}  // namespace cb::platform
