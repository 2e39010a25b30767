/*
 * Turns a raw reply header block into CRLF-ended lines and gathers the first name=value pair of
 * each Set-Cookie line into one "; "-separated list.
 */
#include "web/reply_headers.h"

#include <string>

#include "base/concat.h"
#include "text/find.h"
#include "text/replace.h"
#include "text/slice.h"
#include "text/spaces.h"
#include "text/split.h"
#include "text/text_between.h"

namespace cb {

Text ReplyHeaderBlock(std::string_view received) {
  std::string block;
  block.reserve(received.size() + 64);
  while (!received.empty()) {
    std::size_t end = received.find('\n');
    std::string_view line = received.substr(0, end);
    // Only one '\r' before the '\n' is dropped, and a last line without '\n' still gets "\r\n".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    block.append(line);
    block.append("\r\n");
    if (end == std::string_view::npos) break;
    received.remove_prefix(end + 1);
  }
  return Text(std::move(block));
}

Text ReplyCookies(const Text& replyHeaders) {
  Text cookies;
  const TextList lines = TextSplit(replyHeaders, Text("\r\n"));
  for (const Text& line : lines.items()) {
    // The name is compared with "Set-Cookie" as a whole Text, so "set-cookie" lines are passed
    // over.
    if (TextLeftOf(line, Text(": ")) != Text("Set-Cookie")) continue;
    Text cookie;
    if (TextFind(line, Text(";")) != -1) {
      cookie = TextTrim(TextBetween(line, Text("Set-Cookie:"), Text(";")));
    } else {
      cookie = TextTrim(TextReplace(line, Text("Set-Cookie:"), Text(), std::nullopt, std::nullopt,
                                    /*matchCase=*/false));
    }
    // Each cookie is followed by "; ", e.g. "a=1; b=2; ", and the last two characters are cut
    // below.
    cookies = TextConcat(cookies, cookie, "; ");
  }
  return TextLeft(cookies, TextLength(cookies) - 2);
}

}  // namespace cb
