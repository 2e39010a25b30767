// A stand-in for the machine-translation service: HTTPS on 127.0.0.1,
// answering the form post with {"listTargetText": [...]}, one segment per
// line of the posted text, translated from a glossary. Text the glossary
// does not know comes back marked "[未译] " + text.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "testing/loopback_server.h"

namespace cb::standin {

// English to Chinese, both UTF-8.
using Glossary = std::map<std::string, std::string, std::less<>>;

// Reads "english<TAB>chinese" lines (UTF-8; a trailing "\r" and lines
// without a tab are ignored). A missing file gives an empty glossary.
Glossary ReadGlossary(const std::string& path);

// The value of `key` in an x-www-form-urlencoded body, decoded ("%XX" and
// "+" for a space); empty when the key is missing.
std::string FormValue(std::string_view body, std::string_view key);

// One line's translation: the glossary entry for the line (or for the line
// trimmed of spaces), else the marked line.
std::string TranslateLine(const Glossary& glossary, std::string_view line);

// The JSON reply for a posted form body: one segment per line of srcText
// ("\n" or "\r\n" separated).
std::string ReplyForForm(const Glossary& glossary, std::string_view body);

class TranslationStandin {
 public:
  struct Options {
    std::uint16_t port = 0;  // 0: a free port
    std::string logPath;     // when set, each request's raw body is appended, one per line
    std::chrono::milliseconds answerDelay{0};  // how long each answer waits, as a slow service's
  };

  // Starts at once; throws std::runtime_error when it cannot listen.
  TranslationStandin(Glossary glossary, Options options);
  ~TranslationStandin();

  std::uint16_t port() const;
  // The endpoint URL on this service.
  std::string Url() const;
  // The raw bodies received so far, in order.
  std::vector<std::string> Bodies() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::unique_ptr<testsupport::LoopbackServer> server_;
};

inline constexpr std::string_view kEndpointPath =
    "/translationopenseviceapp/trans/TranslateTextAddAlignment.do";

}  // namespace cb::standin
