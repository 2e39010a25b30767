// This test program's own translation endpoint: each test points it at its
// loopback service; with none, requests go to a closed loopback port and
// fail at once.
#include <string>

#include "testing/translation_endpoint.h"
#include "testing/translation_service.h"
#include "translate/translation_url.h"

namespace cb {

Text TranslationUrl() { return Text(testsupport::TranslationEndpoint::Get()); }

namespace apptest {

void PointTranslationsAt(const std::string& url) { testsupport::TranslationEndpoint::Set(url); }

void StopPointingAt(const std::string& url) { testsupport::TranslationEndpoint::Reset(url); }

}  // namespace apptest
}  // namespace cb
