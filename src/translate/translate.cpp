#include "translate/translate.h"

#include <string>
#include <string_view>
#include <utility>

#include "platform/http/abandon.h"
#include "translate/body_budget.h"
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

constexpr std::string_view kSourceField = "srcLanguage=", kTargetField = "&tgtLanguage=",
                           kTextField = "&srcText=", kRestFields = "&viewType=&source=&bizType=general";

std::size_t TranslationFormSize(std::string_view utf8, const Text& source, const Text& target) {
  return kSourceField.size() + source.size() + kTargetField.size() + target.size() +
         kTextField.size() + PercentEncodedSize(utf8, false) + kRestFields.size();
}

// The form the service reads, in one buffer of its exact size with the
// text percent-encoded straight into it: a megabyte description is held
// once as UTF-8 and once encoded, never as further copies of the form.
Bytes TranslationForm(std::string_view utf8, const Text& source, const Text& target) {
  std::string form;
  form.reserve(TranslationFormSize(utf8, source, target));
  form.append(kSourceField).append(source.view()).append(kTargetField).append(target.view());
  form.append(kTextField);
  AppendPercentEncoded(form, utf8, false);
  form.append(kRestFields);
  return Bytes(std::move(form));
}

}  // namespace

Text TranslateTextAt(const Text& url, const Text& text, std::optional<Text> sourceLanguage,
                     std::optional<Text> targetLanguage) {
  return TranslateTextWithOutcome(url, text, std::move(sourceLanguage), std::move(targetLanguage))
      .text;
}

TranslateOutcome TranslateTextWithOutcome(const Text& url, const Text& text,
                                          std::optional<Text> sourceLanguage,
                                          std::optional<Text> targetLanguage,
                                          const TranslationRequestOptions& options) {
  Text source = sourceLanguage.value_or(Text());
  Text target = targetLanguage.value_or(Text());
  if (target.empty()) target = Text("en");

  // The engine that read this thread's previous reply reads this one: a
  // reply is read as data, so a small one leaves nothing in the engine for
  // a later reading to see, and making an engine costs more than the
  // reading. A thread's first reading (or one after a large reply) makes
  // its own.
  thread_local JsonEngine spare;
  Bytes reply;
  WebRequestEnding ending;
  {
    // Many long descriptions asked for at once take their turns: the form
    // is made once there is room for it, and counts until it is let go.
    // Everyday texts never wait. A thread whose requests are no longer
    // wanted stops waiting for its turn and asks nothing.
    Text utf8 = TextToUtf8(text);
    const std::optional<BodyBudget::Ticket> turn = TranslationBodyBudget().Take(
        TranslationFormSize(utf8.view(), source, target), platform::ExchangesAbandoned);
    if (!turn) {
      ending.failure = platform::HttpFailure::Abandoned;
      return ClassifyTranslation(url, text, Text(), ending, ReplyReading{}, Bytes());
    }
    WebRequestOptions request;
    request.method = 1;  // POST
    request.postBytes = TranslationForm(utf8.view(), source, target);
    request.certificateCheck = options.certificateCheck;
    utf8 = Text();
    reply = RequestWebPageWithLimits(url, request, options.limits);
    ending = std::move(request.ending);
  }
  // Only the start of the reply is kept for the account; the reading takes the rest.
  const Bytes replyStart(reply.view().substr(0, TranslateOutcome::kReplyStartBytes));
  ReplyReading reading;
  Text result = TranslationReplyText(std::move(reply), std::exchange(spare, JsonEngine()), &spare,
                                     &reading);
  return ClassifyTranslation(url, text, std::move(result), ending, reading, replyStart);
}

}  // namespace cb
