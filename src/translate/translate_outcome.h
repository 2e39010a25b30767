// How one translation request went: the text it gave and, when it gave none
// (or gave the source back), the reason, in words a user can act on.
#pragma once

#include "base/types.h"
#include "translate/translation_reply.h"
#include "web/request.h"

namespace cb {

enum class TranslateOutcomeKind {
  Translated,        // a translation came
  Echoed,            // the service gave the text back untranslated (a note, not a failure)
  NoService,         // no address, or one under the reserved ".invalid" domain
  BadAddress,        // not an http or https address, or one without a usable host or
                     // port
  NameNotFound,      // the service's host name did not resolve (DNS)
  Refused,           // the connection was refused
  Unreachable,       // the connection could not be made otherwise
  Tls,               // the TLS handshake or the certificate check failed
  TimedOut,          // the service took too long
  Broken,            // the connection broke off, or the answer was no HTTP
  HttpStatus,        // the answer's status is not 2xx
  EmptyReply,        // the answer had no body
  NotJson,           // the body is not JSON
  NoTargetText,      // JSON without "listTargetText"
  EmptyTranslation,  // "listTargetText" held no text
  Abandoned,         // the request was given up before it ended
  Other,             // any other failure of the exchange
};

struct TranslateOutcome {
  Text text;  // what TranslateText gives for the same call
  TranslateOutcomeKind kind = TranslateOutcomeKind::Translated;
  long status = 0;         // the answer's HTTP status; 0 when none came
  bool fromProxy = false;  // the status is a proxy's (it refused the tunnel)
  // The host name (NameNotFound), the address (BadAddress), or the HTTP
  // library's own words (Tls, Unreachable, Broken, Other); empty otherwise.
  Text detail;
  // The first kReplyStartBytes bytes of the answer's body, as received.
  Bytes replyStart;

  static constexpr std::size_t kReplyStartBytes = 256;
};

// False for Translated and Echoed: the text came back (translated or not).
bool IsTranslationFailure(const TranslateOutcome& outcome);

// The outcome of a call to `url` for `source` that gave `result`, from how
// the request ended and what reading its answer found (`reply` is the body,
// of which only the start is kept, so its start alone may be given). The
// address decides first: an empty one, or a host under ".invalid", is no
// service at all.
TranslateOutcome ClassifyTranslation(const Text& url, const Text& source, Text result,
                                     const WebRequestEnding& ending, const ReplyReading& reading,
                                     const Bytes& reply);

// One Chinese sentence for the outcome, e.g.
// "服务的名称找不到（DNS）：example.invalid", "连接被拒绝", "TLS 失败：…",
// "超时", "HTTP 状态 404", "回答不是 JSON".
Text TranslateOutcomeWords(const TranslateOutcome& outcome);

// The start of the answer's body as one line of 936 text (read as UTF-8, line
// breaks and other control characters as spaces, at most `maxCharacters`
// characters); empty when no body came.
Text ReplyStartText(const TranslateOutcome& outcome, std::size_t maxCharacters = 80);

}  // namespace cb
