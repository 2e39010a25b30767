#include "translate/translate.h"

#include <utility>

#include "base/concat.h"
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

Text TranslateTextAt(const Text& url, const Text& text, std::optional<Text> sourceLanguage,
                     std::optional<Text> targetLanguage) {
  Text source = sourceLanguage.value_or(Text());
  Text target = targetLanguage.value_or(Text());
  if (target.empty()) target = Text("en");
  Text encoded = PercentEncode(text, {.keepPlain = false, .asUtf8 = true});

  WebRequestOptions request;
  request.method = 1;  // POST
  request.postText = TextConcat("srcLanguage=", source, "&tgtLanguage=", target,
                                "&srcText=", encoded, "&viewType=&source=&bizType=general");
  // The engine that read this thread's previous reply reads this one: a
  // reply is read as data, so a small one leaves nothing in the engine for
  // a later reading to see, and making an engine costs more than the
  // reading. A thread's first reading (or one after a large reply) makes
  // its own.
  thread_local JsonEngine spare;
  JsonEngine engine = std::exchange(spare, JsonEngine());
  const Bytes reply = RequestWebPage(url, request);
  return TranslationReplyText(reply, std::move(engine), &spare);
}

}  // namespace cb
