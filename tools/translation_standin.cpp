/*
 * Serves the translation endpoint over loopback TLS: the server's handler records each request
 * body, then answers non-POST requests with 404 and POST requests with the JSON from ReplyForForm.
 * ReplyForForm takes srcText through FormValue, splits it into lines, translates each through
 * TranslateLine and escapes each with AppendJsonString. The handler captures its own shared
 * pointer to State, so the glossary, log path and recorded bodies stay valid for as long as the
 * server holds the handler.
 */
#include "tools/translation_standin.h"

#include <cstdio>
#include <fstream>
#include <thread>
#include <utility>

namespace cb::standin {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// '+' becomes a space and a '%' followed by two hex digits becomes that byte; a short or malformed
// escape is kept as written. For example, "a%2Bb+c" decodes to "a+b c".
std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
               HexDigit(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

void AppendJsonString(std::string& out, std::string_view s) {
  out.push_back('"');
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (b < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", b);
      out += escaped;
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

}  // namespace

Glossary ReadGlossary(const std::string& path) {
  Glossary glossary;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    // A later line with the same English replaces the earlier entry.
    glossary.insert_or_assign(line.substr(0, tab), line.substr(tab + 1));
  }
  return glossary;
}

std::string FormValue(std::string_view body, std::string_view key) {
  std::size_t start = 0;
  // Using <= lets an empty final field be checked; the first field whose name matches wins, and a
  // bare key with no '=' gives an empty value.
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view field = body.substr(start, end - start);
    std::size_t equals = field.find('=');
    if (field.substr(0, equals) == key) {
      return equals == std::string_view::npos ? std::string() : PercentDecode(field.substr(equals + 1));
    }
    start = end + 1;
  }
  return {};
}

std::string TranslateLine(const Glossary& glossary, std::string_view line) {
  if (auto it = glossary.find(line); it != glossary.end()) return it->second;
  // Only spaces and tabs are trimmed, and only after the exact line has missed.
  if (auto it = glossary.find(TrimSpaces(line)); it != glossary.end()) return it->second;
  return "[未译] " + std::string(line);
}

std::string ReplyForForm(const Glossary& glossary, std::string_view body) {
  std::string text = FormValue(body, "srcText");
  std::string reply = "{\"listTargetText\":[";
  std::size_t start = 0;
  bool first = true;
  // An empty srcText still gives one segment, and a trailing newline gives a final empty one:
  // "a\nb\n" yields three segments, the last being the marked empty line unless the glossary has
  // an empty key.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!first) reply.push_back(',');
    AppendJsonString(reply, TranslateLine(glossary, line));
    first = false;
    start = end + 1;
  }
  reply += "]}";
  return reply;
}

struct TranslationStandin::State {
  Glossary glossary;
  std::string logPath;
  std::chrono::milliseconds answerDelay{0};
  mutable std::mutex mutex;
  std::vector<std::string> bodies;
};

TranslationStandin::TranslationStandin(Glossary glossary, Options options)
    : state_(std::make_shared<State>()) {
  state_->glossary = std::move(glossary);
  state_->logPath = std::move(options.logPath);
  state_->answerDelay = options.answerDelay;
  std::shared_ptr<State> state = state_;
  server_ = std::make_unique<testsupport::LoopbackServer>(
      [state](const testsupport::RecordedRequest& request) {
        {
          // The lock covers both the vector and the log append, so Bodies() copies a consistent
          // list and log lines from concurrent calls do not interleave.
          std::lock_guard lock(state->mutex);
          state->bodies.push_back(request.body);
          if (!state->logPath.empty()) {
            std::ofstream log(state->logPath, std::ios::binary | std::ios::app);
            log << request.body << '\n';
          }
        }
        // Non-POST bodies are still recorded and logged above.
        if (request.method != "POST") return testsupport::Reply(404, "not here");
        // The delay runs outside the lock, so a slow answer does not hold up the recording of
        // other requests.
        if (state->answerDelay.count() > 0) std::this_thread::sleep_for(state->answerDelay);
        return testsupport::Reply(200, ReplyForForm(state->glossary, request.body),
                                  {"Content-Type: application/json;charset=UTF-8"});
      },
      testsupport::LoopbackServer::Options{.tls = true, .port = options.port});
}

TranslationStandin::~TranslationStandin() { server_->Stop(); }

std::uint16_t TranslationStandin::port() const { return server_->port(); }

std::string TranslationStandin::Url() const { return server_->Url(kEndpointPath); }

std::vector<std::string> TranslationStandin::Bodies() const {
  std::lock_guard lock(state_->mutex);
  return state_->bodies;
}

}  // namespace cb::standin
