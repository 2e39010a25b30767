// Loopback translation services for the card browser's in-process tests:
// the stand-in answering at once, one whose answers wait until the test
// lets them go, and a silent one that takes requests and never answers.
// Each points this test program's translation requests at itself while it
// lives.
#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <string_view>
#include <string>
#include <vector>

#include "testing/loopback_server.h"
#include "tools/translation_standin.h"

namespace cb::apptest {

// Points this test program's translation requests at the URL (defined in
// loopback_endpoint_test.cpp; a closed port when nothing is set), and back
// to nothing when they still go to that URL.
void PointTranslationsAt(const std::string& url);
void StopPointingAt(const std::string& url);

// Every byte of the UTF-8 text as "%" and two upper-case hex digits.
inline std::string PercentAll(std::string_view utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char byte : utf8) {
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

// The form body the translation of one description (UTF-8) posts.
inline std::string FormFor(std::string_view descriptionUtf8) {
  return "srcLanguage=en&tgtLanguage=zh&srcText=" + PercentAll(descriptionUtf8) +
         "&viewType=&source=&bizType=general";
}

class TranslationService {
 public:
  enum class Answers { AtOnce, WhenReleased, Never };

  explicit TranslationService(Answers answers, standin::Glossary glossary = {})
      : answers_(answers), glossary_(std::move(glossary)) {
    PointTranslationsAt(Url());
  }
  ~TranslationService() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    server_.Stop();
    StopPointingAt(Url());
  }

  std::string Url() const { return server_.Url(standin::kEndpointPath); }

  // Texts (UTF-8) whose translation comes back empty, as a failing service's.
  void FailFor(std::string text) {
    std::lock_guard lock(mutex_);
    failing_.insert(std::move(text));
  }
  // Lets the next `count` held answers go.
  void Release(int count = 1) {
    {
      std::lock_guard lock(mutex_);
      released_ += count;
    }
    changed_.notify_all();
  }

  // The raw form bodies received, in order of arrival.
  std::vector<std::string> Bodies() const {
    std::vector<std::string> bodies;
    for (const auto& request : server_.Requests()) bodies.push_back(request.body);
    return bodies;
  }
  // The texts asked for (UTF-8), in order of arrival.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& body : Bodies()) texts.push_back(standin::FormValue(body, "srcText"));
    return texts;
  }
  std::size_t Count() const { return server_.RequestCount(); }
  int MostAtOnce() const {
    std::lock_guard lock(mutex_);
    return mostAtOnce_;
  }

 private:
  testsupport::ScriptedReply Answer(const testsupport::RecordedRequest& request) {
    std::unique_lock lock(mutex_);
    mostAtOnce_ = std::max(mostAtOnce_, ++active_);
    const int index = answered_++;
    if (answers_ == Answers::Never) {
      --active_;
      return testsupport::ScriptedReply{"", true, false};
    }
    if (answers_ == Answers::WhenReleased)
      changed_.wait(lock, [&] { return stopping_ || released_ > index; });
    --active_;
    const std::string text = standin::FormValue(request.body, "srcText");
    if (failing_.count(text)) return testsupport::Reply(200, "{\"listTargetText\":[]}");
    return testsupport::Reply(200, standin::ReplyForForm(glossary_, request.body),
                              {"Content-Type: application/json;charset=UTF-8"});
  }

  const Answers answers_;
  const standin::Glossary glossary_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string, std::less<>> failing_;
  int released_ = 0;
  int answered_ = 0;
  int active_ = 0;
  int mostAtOnce_ = 0;
  bool stopping_ = false;
  testsupport::LoopbackServer server_{
      [this](const testsupport::RecordedRequest& request) { return Answer(request); },
      {.tls = true}};
};

}  // namespace cb::apptest
