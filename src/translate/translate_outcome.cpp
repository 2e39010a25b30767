/*
 * Turns how one translation request ended into a TranslateOutcome, and the outcome into words for
 * the user. ClassifyTranslation checks in a fixed order. A non-empty result is Translated or
 * Echoed. Otherwise the address is judged, then the transport ending, the HTTP status, a body that
 * broke off, and last what reading the reply found. TranslateOutcomeWords maps each kind to one
 * Chinese sentence, adding the detail DetailOf picked where there is one. ReplyStartText turns the
 * kept start of the reply into one display line of 936 text.
 */
#include "translate/translate_outcome.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "base/concat.h"
#include "text/letter_case.h"
#include "text/local.h"
#include "text/number_text.h"
#include "translate/code_page.h"
#include "web/url.h"

namespace cb {
namespace {

using Kind = TranslateOutcomeKind;
using platform::HttpFailure;

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The reserved domain never resolves: the build's default address uses it
// to say that no service was chosen.
bool IsUnderInvalid(const Text& host) {
  // Trailing dots are dropped first, so a name written as "x.invalid." is judged like "x.invalid".
  std::string_view name = host.view();
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  // Matches the name itself or any name below it; the leading dot keeps a name such as
  // "notinvalid" from matching.
  return name == "invalid" || EndsWith(name, ".invalid");
}

bool IsWebAddress(const Text& url) {
  const std::string lower(TextLower(Text(url.view().substr(0, 8))).view());
  return lower.starts_with("http://") || lower.starts_with("https://");
}

// The text without its carriage returns: a service answers a text's lines
// as segments joined by CR LF whatever the text's own line ends were.
std::string WithoutReturns(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c != '\r') result += c;
  }
  return result;
}

// None and TooLong have no kind of their own and fall under Other, whose words say only that the
// request failed.
Kind KindOfFailure(HttpFailure failure) {
  switch (failure) {
    case HttpFailure::None:
      return Kind::Other;
    case HttpFailure::Unusable:
      return Kind::BadAddress;
    case HttpFailure::NameNotFound:
      return Kind::NameNotFound;
    case HttpFailure::Refused:
      return Kind::Refused;
    case HttpFailure::Unreachable:
      return Kind::Unreachable;
    case HttpFailure::Tls:
      return Kind::Tls;
    case HttpFailure::TimedOut:
      return Kind::TimedOut;
    case HttpFailure::Broken:
      return Kind::Broken;
    case HttpFailure::TooLong:
      return Kind::Other;
    case HttpFailure::Abandoned:
      return Kind::Abandoned;
    case HttpFailure::Other:
      return Kind::Other;
  }
  return Kind::Other;
}

// The detail a failure's words carry.
Text DetailOf(Kind kind, const Text& url, const WebRequestEnding& ending) {
  // Kinds not listed here, such as Refused, TimedOut, HttpStatus and the reply-reading kinds, get
  // no detail, so their words stand alone.
  switch (kind) {
    case Kind::BadAddress:
      return url;
    case Kind::NameNotFound:
      return ending.host;
    case Kind::Tls:
    case Kind::Unreachable:
    case Kind::Broken:
    case Kind::Other:
      return ending.failureText;
    default:
      return Text();
  }
}

}  // namespace

bool IsTranslationFailure(const TranslateOutcome& outcome) {
  return outcome.kind != Kind::Translated && outcome.kind != Kind::Echoed;
}

TranslateOutcome ClassifyTranslation(const Text& url, const Text& source, Text result,
                                     const WebRequestEnding& ending, const ReplyReading& reading,
                                     const Bytes& reply) {
  TranslateOutcome outcome;
  // Status and the proxy flag are taken only from an answer that arrived; otherwise status stays 0
  // whatever the ending holds.
  outcome.status = ending.received ? ending.status : 0;
  outcome.fromProxy = ending.received && ending.fromProxy;
  // The caller may pass the whole body or only its start; cutting again keeps at most
  // kReplyStartBytes either way.
  outcome.replyStart = Bytes(reply.view().substr(0, TranslateOutcome::kReplyStartBytes));
  const auto decide = [&](Kind kind) {
    outcome.kind = kind;
    outcome.detail = DetailOf(kind, url, ending);
  };

  // Any text beats every failure check. Lines are compared without CR, so "Taunt\nCharge" answered
  // as "Taunt\r\nCharge" counts as Echoed.
  if (!result.empty()) {
    outcome.kind = WithoutReturns(result.view()) == WithoutReturns(source.view())
                       ? Kind::Echoed
                       : Kind::Translated;
    outcome.text = std::move(result);
    return outcome;
  }
  // The address is judged before the ending, so a host under .invalid is NoService whatever
  // failure the request reported.
  if (url.empty() || IsUnderInvalid(UrlHost(url))) {
    decide(Kind::NoService);
  } else if (!IsWebAddress(url)) {
    decide(Kind::BadAddress);
  } else if (!ending.received) {
    decide(KindOfFailure(ending.failure));
  } else if (ending.fromProxy || ending.status < 200 || ending.status > 299) {
    decide(Kind::HttpStatus);
  } else if (ending.failure != HttpFailure::None) {
    // A good status, but the body broke off (or ran too long) on the way.
    decide(KindOfFailure(ending.failure));
  } else if (reply.empty()) {
    decide(Kind::EmptyReply);
  } else if (!reading.document) {
    decide(Kind::NotJson);
  } else if (reading.segmentCount == -2) {
    decide(Kind::NoTargetText);
  } else {
    decide(Kind::EmptyTranslation);
  }
  return outcome;
}

Text TranslateOutcomeWords(const TranslateOutcome& outcome) {
  // Adds "：" and the detail only when there is one. Tls with detail "x" gives "TLS 失败：x"; with no
  // detail it gives just "TLS 失败".
  const auto with = [&outcome](std::string_view words) {
    return outcome.detail.empty() ? LocalText(words)
                                  : TextConcat(LocalText(words), LocalText("："), outcome.detail);
  };
  switch (outcome.kind) {
    case Kind::Translated:
      return LocalText("收到译文");
    case Kind::Echoed:
      return LocalText("服务送回了原文，没有翻译");
    case Kind::NoService:
      return LocalText("没有设置翻译服务");
    case Kind::BadAddress:
      return with("服务地址不是可用的 http 或 https 地址");
    case Kind::NameNotFound:
      return with("服务的名称找不到（DNS）");
    case Kind::Refused:
      return LocalText("连接被拒绝");
    case Kind::Unreachable:
      return with("连接不上服务");
    case Kind::Tls:
      return with("TLS 失败");
    case Kind::TimedOut:
      return LocalText("超时");
    case Kind::Broken:
      return with("连接中断");
    case Kind::HttpStatus:
      // A proxy's status gets its own prefix; a 404 from the service itself gives "HTTP 状态 404".
      return TextConcat(LocalText(outcome.fromProxy ? "代理回答 HTTP 状态 " : "HTTP 状态 "),
                        IntegerToText(static_cast<int>(outcome.status)));
    case Kind::EmptyReply:
      return LocalText("回答是空的");
    case Kind::NotJson:
      return LocalText("回答不是 JSON");
    case Kind::NoTargetText:
      return LocalText("JSON 中没有 listTargetText");
    case Kind::EmptyTranslation:
      return LocalText("回答中的译文是空的");
    case Kind::Abandoned:
      return LocalText("请求已放弃");
    case Kind::Other:
      return with("请求失败");
  }
  return Text();
}

Text ReplyStartText(const TranslateOutcome& outcome, std::size_t maxCharacters) {
  // Cut before a UTF-8 sequence that the kept start leaves incomplete.
  std::string_view start = outcome.replyStart.view();
  std::size_t end = start.size();
  std::size_t back = 0;
  // back counts trailing continuation bytes (10xxxxxx), at most 3. For a start ending in E5 8F,
  // back becomes 1 and E5 is the lead. E5 needs a length of 3, but only back + 1 = 2 bytes are
  // present, so end drops both.
  while (back < 3 && back < end &&
         (static_cast<unsigned char>(start[end - 1 - back]) & 0xC0) == 0x80) {
    ++back;
  }
  if (back < end && static_cast<unsigned char>(start[end - 1 - back]) >= 0xC0) {
    const auto lead = static_cast<unsigned char>(start[end - 1 - back]);
    // The lead byte gives the sequence length: F0 and up means 4, E0 and up means 3, C0 and up
    // means 2.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (back + 1 < length) end -= back + 1;
  }
  std::string text(Utf8BytesToText(Bytes(start.substr(0, end))).view());
  std::string line;
  std::size_t characters = 0;
  // The limit counts characters, not bytes. A 936 lead byte (0x81–0xFE) with a byte after it is
  // taken as one two-byte character. Each control byte and DEL becomes one space, so "\n\x01"
  // gives two spaces.
  for (std::size_t i = 0; i < text.size() && characters < maxCharacters; ++characters) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A lead byte with nothing after it is not paired; the else branch keeps it as one byte.
    if (c >= 0x81 && c != 0xFF && i + 1 < text.size()) {
      line.append(text, i, 2);
      i += 2;
    } else {
      line += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
      ++i;
    }
  }
  return Text(std::move(line));
}

}  // namespace cb
