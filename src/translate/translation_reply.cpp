#include "translate/translation_reply.h"

#include <chrono>
#include <string>
#include <utility>

#include "json/json_object.h"
#include "platform/script/script_host.h"
#include "base/concat.h"
#include "text/number_text.h"
#include "translate/code_page.h"

namespace cb {

Text TranslationReplyText(const Bytes& body) {
  JsonObject reply;
  // A reply that does not parse leaves nothing to count, so the result of
  // Parse itself need not be looked at.
  reply.Parse(Utf8BytesToText(body));
  int count = reply.MemberCount("listTargetText");
  // Each element read is one bounded engine call, but a reply of millions
  // of elements would still hold the caller for minutes: the reading as a
  // whole gets the bound of one call, and a reply not read within it counts
  // as refused rather than coming back cut short.
  const auto deadline = std::chrono::steady_clock::now() + platform::ScriptHost::Timeout();
  std::string result;
  for (int i = 0; i < count; ++i) {
    if (std::chrono::steady_clock::now() > deadline) {
      reply.Destroy();
      return Text();
    }
    if (i > 0) result += "\r\n";
    result += reply.GetMemberText(TextConcat("listTargetText[", IntegerToText(i), "]")).view();
  }
  reply.Destroy();
  return Text(std::move(result));
}

}  // namespace cb
