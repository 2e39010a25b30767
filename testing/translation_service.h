// Older names of the fake translation service (testing/fake_translation_service.h),
// kept while the window tests still use them: the service answering at once,
// the one whose answers wait until the test lets them go, and the silent one.
// Each points this test program's translation requests at itself while it
// lives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "testing/fake_translation_service.h"

namespace cb::standin {

using Glossary = testsupport::Glossary;
using testsupport::FormValue;
using testsupport::ReadGlossary;
using testsupport::ReplyForForm;
using testsupport::TranslateLine;
inline constexpr std::string_view kEndpointPath = testsupport::kTranslationPath;

class TranslationStandin : public testsupport::FakeTranslationService {
 public:
  struct Options {
    std::uint16_t port = 0;
    std::string logPath{};
    std::chrono::milliseconds answerDelay{0};
  };
  TranslationStandin(Glossary glossary, Options options)
      : FakeTranslationService({.glossary = std::move(glossary),
                                .answerDelay = options.answerDelay,
                                .port = options.port,
                                .logPath = std::move(options.logPath)}) {}
};

}  // namespace cb::standin

namespace cb::apptest {

// Points this test program's browsers at the URL, and back to nothing when
// they still ask that URL (testing/browser_test_support.h).
void PointTranslationsAt(const std::string& url);
void StopPointingAt(const std::string& url);

using testsupport::FormFor;
using testsupport::PercentAll;

class TranslationService {
 public:
  enum class Answers { AtOnce, WhenReleased, Never };

  explicit TranslationService(Answers answers, standin::Glossary glossary = {})
      : service_({.glossary = std::move(glossary),
                  .answers = answers == Answers::Never
                                 ? testsupport::FakeTranslationService::Answers::Never
                                 : testsupport::FakeTranslationService::Answers::Translated,
                  .heldUntilReleased = answers == Answers::WhenReleased}) {
    PointTranslationsAt(Url());
  }
  ~TranslationService() {
    service_.Stop();
    StopPointingAt(Url());
  }

  std::string Url() const { return service_.Url(); }
  void FailFor(std::string text) { service_.FailFor(std::move(text)); }
  void Release(int count = 1) { service_.Release(count); }
  std::vector<std::string> Bodies() const { return service_.Bodies(); }
  std::vector<std::string> Texts() const { return service_.Texts(); }
  std::size_t Count() const { return service_.Count(); }
  std::size_t GivenUp() const { return service_.GivenUp(); }
  int MostAtOnce() const { return service_.MostAtOnce(); }

 private:
  testsupport::FakeTranslationService service_;
};

}  // namespace cb::apptest
