#include "translate/translate.h"

#include <string>
#include <string_view>
#include <utility>

#include "translate/code_page.h"
#include "translate/percent_encode.h"
#include "translate/translate_at.h"
#include "translate/translation_reply.h"
#include "translate/translation_url.h"
#include "web/request.h"

namespace cb {

Text TranslateText(const Text& text, std::optional<Text> sourceLanguage,
                   std::optional<Text> targetLanguage) {
  return TranslateTextAt(TranslationUrl(), text, std::move(sourceLanguage),
                         std::move(targetLanguage));
}

namespace {

// The form the service reads, in one buffer of its exact size with the
// text percent-encoded straight into it: a megabyte description is held
// once as UTF-8 and once encoded, never as further copies of the form.
Bytes TranslationForm(const Text& text, const Text& source, const Text& target) {
  constexpr std::string_view kSource = "srcLanguage=", kTarget = "&tgtLanguage=",
                             kText = "&srcText=", kRest = "&viewType=&source=&bizType=general";
  const Text utf8 = TextToUtf8(text);
  std::string form;
  form.reserve(kSource.size() + source.size() + kTarget.size() + target.size() + kText.size() +
               PercentEncodedSize(utf8.view(), false) + kRest.size());
  form.append(kSource).append(source.view()).append(kTarget).append(target.view()).append(kText);
  AppendPercentEncoded(form, utf8.view(), false);
  form.append(kRest);
  return Bytes(std::move(form));
}

}  // namespace

Text TranslateTextAt(const Text& url, const Text& text, std::optional<Text> sourceLanguage,
                     std::optional<Text> targetLanguage) {
  Text source = sourceLanguage.value_or(Text());
  Text target = targetLanguage.value_or(Text());
  if (target.empty()) target = Text("en");

  WebRequestOptions request;
  request.method = 1;  // POST
  request.postBytes = TranslationForm(text, source, target);
  // The engine that read this thread's previous reply reads this one: a
  // reply is read as data, so a small one leaves nothing in the engine for
  // a later reading to see, and making an engine costs more than the
  // reading. A thread's first reading (or one after a large reply) makes
  // its own.
  thread_local JsonEngine spare;
  JsonEngine engine = std::exchange(spare, JsonEngine());
  Bytes reply = RequestWebPage(url, request);
  // The form (megabytes for a long text) goes before the reply is read.
  request = WebRequestOptions();
  return TranslationReplyText(std::move(reply), std::move(engine), &spare);
}

}  // namespace cb
