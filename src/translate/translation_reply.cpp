#include "translate/translation_reply.h"

#include <string>
#include <utility>

#include "json/json_object.h"
#include "translate/code_page.h"

namespace cb {

Text TranslationReplyText(const Bytes& body) { return TranslationReplyText(body, JsonEngine()); }

Text TranslationReplyText(const Bytes& body, JsonEngine engine, JsonEngine* spare) {
  JsonObject reply;
  // A reply that does not parse leaves nothing to read, so the result of
  // Parse itself need not be looked at. The elements are read in one engine
  // call, which the engine's time bound covers as a whole: a reply not read
  // within it counts as refused rather than coming back cut short.
  reply.Parse(Utf8BytesToText(body), std::move(engine));
  const TextList items = reply.ItemTexts("listTargetText");
  if (spare) *spare = body.size() <= kSpareEngineReplyBytes ? reply.TakeEngine() : JsonEngine();
  reply.Destroy();
  std::string result;
  for (const Text& item : items.items()) {
    if (&item != &items.items().front()) result += "\r\n";
    result += item.view();
  }
  return Text(std::move(result));
}

}  // namespace cb
