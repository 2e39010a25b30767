#include "translate/translation_reply.h"

#include <string>
#include <utility>

#include "json/json_object.h"
#include "translate/code_page.h"

namespace cb {

Text TranslationReplyText(const Bytes& body) { return TranslationReplyText(body, JsonEngine()); }

Text TranslationReplyText(Bytes body, JsonEngine engine, JsonEngine* spare,
                          ReplyReading* reading) {
  const std::size_t replyBytes = body.size();
  JsonObject reply;
  // A reply that does not parse leaves nothing to read, so the result of
  // Parse itself need not be looked at. The elements are read in one engine
  // call, which the engine's time bound covers as a whole: a reply not read
  // within it counts as refused rather than coming back cut short. Neither
  // the body nor its 936 form is kept once the engine has the reply.
  {
    const Text json = Utf8BytesToText(std::exchange(body, Bytes()));
    const bool document = reply.Parse(json, std::move(engine));
    if (reading) *reading = ReplyReading{.document = document};
  }
  const TextList items = reply.ItemTexts("listTargetText");
  // Counted only when there is nothing to show: a reply that reads well
  // costs no more than it did.
  if (reading && reading->document && items.items().empty()) {
    reading->segmentCount = reply.MemberCount("listTargetText");
  }
  if (spare) *spare = replyBytes <= kSpareEngineReplyBytes ? reply.TakeEngine() : JsonEngine();
  reply.Destroy();
  std::size_t size = 0;
  for (const Text& item : items.items()) size += item.size() + 2;
  std::string result;
  result.reserve(size);
  for (const Text& item : items.items()) {
    if (&item != &items.items().front()) result += "\r\n";
    result += item.view();
  }
  return Text(std::move(result));
}

}  // namespace cb
