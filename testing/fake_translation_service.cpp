/*
 * Fakes the translation endpoint on top of LoopbackServer: each connection thread hands its
 * request to Answer, which records the arrival time and then waits, fails or translates according
 * to Options and to the state set by FailFor, SetDelay and Release. Translation parses the form
 * body with FormValue, splits srcText into lines and turns each line into one JSON string of the
 * reply. The counters, the failing set and the arrival list share one mutex. One condition
 * variable wakes held and delayed answers when Release or Stop changes them. Stop wakes those
 * answers before stopping the server, because the server's stop waits for their threads.
 */
#include "testing/fake_translation_service.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <thread>
#include <utility>

namespace cb::testsupport {

namespace {

// Gives the value of one hex digit in either letter case, or -1 so callers can reject a malformed
// escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes form text: "+" becomes a space, and "%" with two hex digits becomes that byte, e.g.
// "a%2Bb+c" gives "a+b c". A "%" not followed by two hex digits is kept as it is.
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

const std::vector<std::string> kJsonType = {"Content-Type: application/json;charset=UTF-8"};

}  // namespace

// Splits each line at its first tab, so any later tabs stay in the value. A later line with the
// same English replaces the earlier one, and a file that cannot be opened yields no lines.
Glossary ReadGlossary(const std::string& path) {
  Glossary glossary;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    glossary.insert_or_assign(line.substr(0, tab), line.substr(tab + 1));
  }
  return glossary;
}

std::string SampleGlossaryPath() { return CB_SAMPLE_GLOSSARY; }

// Walks the "&"-separated fields in order and returns the first whose name equals key. A field
// with no "=" matches on its whole text and gives an empty value. The loop runs once even for an
// empty body, where it compares key to an empty field.
std::string FormValue(std::string_view body, std::string_view key) {
  std::size_t start = 0;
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

// Looks up the exact line first and only then the line without outer spaces and tabs. The
// transparent comparator lets both lookups take a string_view without building a string.
std::string TranslateLine(const Glossary& glossary, std::string_view line) {
  if (auto it = glossary.find(line); it != glossary.end()) return it->second;
  if (auto it = glossary.find(TrimSpaces(line)); it != glossary.end()) return it->second;
  return "[未译] " + std::string(line);
}

// Example: segments {"a", "b\"c"} give {"listTargetText":["a","b\"c"]}, and no segments give an
// empty list.
std::string ReplyWithSegments(const std::vector<std::string>& segments) {
  std::string reply = "{\"listTargetText\":[";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) reply.push_back(',');
    AppendJsonString(reply, segments[i]);
  }
  return reply + "]}";
}

// Every line becomes one segment, empty ones included: "a\r\nb" gives "a" and "b", "a\n" gives "a"
// and "", and an empty or missing srcText gives one empty segment.
std::string ReplyForForm(std::string_view body,
                         const std::function<std::string(std::string_view)>& translate) {
  const std::string text = FormValue(body, "srcText");
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    segments.push_back(translate(line));
    start = end + 1;
  }
  return ReplyWithSegments(segments);
}

std::string ReplyForForm(const Glossary& glossary, std::string_view body) {
  return ReplyForForm(body, [&](std::string_view line) { return TranslateLine(glossary, line); });
}

// Encodes every byte, letters included, so "ab" gives "%61%62".
std::string PercentAll(std::string_view utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char byte : utf8) {
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

std::string FormFor(std::string_view descriptionUtf8) {
  return "srcLanguage=en&tgtLanguage=zh&srcText=" + PercentAll(descriptionUtf8) +
         "&viewType=&source=&bizType=general";
}

FakeTranslationService::FakeTranslationService() : FakeTranslationService(Options{}) {}

// delayMs_ is copied from options_, which is declared before it and so already moved in. The
// server listens as soon as start runs, so the handler can be called before the constructor
// returns.
FakeTranslationService::FakeTranslationService(Options options)
    : options_(std::move(options)), delayMs_(options_.answerDelay.count()) {
  const auto start = [this] {
    server_ = std::make_unique<LoopbackServer>(
        [this](const RecordedRequest& request) { return Answer(request); },
        LoopbackServer::Options{.tls = options_.tls, .port = options_.port});
  };
  if (!options_.yielding) {
    start();
    return;
  }
  // Threads take their nice value from the thread that makes them: the
  // server's threads are made from one that gave way first.
  std::exception_ptr failure;
  std::thread([&] {
    // On Linux the nice value belongs to the thread named by gettid, and 19 is the weakest
    // priority. The server's threads made inside start inherit it.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    try {
      start();
    } catch (...) {
      failure = std::current_exception();
    }
  }).join();
  // An exception thrown by start on the helper thread is carried out and thrown again here, so a
  // yielding service fails the same way as a plain one.
  if (failure) std::rethrow_exception(failure);
}

FakeTranslationService::~FakeTranslationService() { Stop(); }

// Setting stopping_ under the lock and notifying before server_->Stop frees answers waiting for
// Release or a delay. server_->Stop waits for the connection threads, which would otherwise still
// be held.
void FakeTranslationService::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  server_->Stop();
}

std::uint16_t FakeTranslationService::port() const { return server_->port(); }

std::string FakeTranslationService::Url() const { return server_->Url(kTranslationPath); }

std::string FakeTranslationService::HostAndPort() const {
  return "127.0.0.1:" + std::to_string(port());
}

// Matched against the whole decoded srcText of each later request, not against single lines.
void FakeTranslationService::FailFor(std::string text) {
  std::lock_guard lock(mutex_);
  failing_.insert(std::move(text));
}

// The value is atomic, so no lock is needed. Answers read it after any Release wait, so an answer
// already waiting out a delay keeps its old one.
void FakeTranslationService::SetDelay(std::chrono::milliseconds delay) {
  delayMs_ = delay.count();
}

// Answer number i (from 0, counted in POST order) goes once released_ exceeds i. Release(2) from
// zero therefore lets the first two held answers go, even ones that arrive later.
void FakeTranslationService::Release(int count) {
  {
    std::lock_guard lock(mutex_);
    released_ += count;
  }
  changed_.notify_all();
}

std::vector<RecordedRequest> FakeTranslationService::Requests() const {
  return server_->Requests();
}

std::vector<std::string> FakeTranslationService::Bodies() const {
  std::vector<std::string> bodies;
  for (const auto& request : server_->Requests()) bodies.push_back(request.body);
  return bodies;
}

std::vector<std::string> FakeTranslationService::Texts() const {
  std::vector<std::string> texts;
  for (const auto& body : Bodies()) texts.push_back(FormValue(body, "srcText"));
  return texts;
}

std::size_t FakeTranslationService::Count() const { return server_->RequestCount(); }

std::size_t FakeTranslationService::ConnectionCount() const { return server_->ConnectionCount(); }

std::size_t FakeTranslationService::GivenUp() const { return server_->StalledClientsLeft(); }

int FakeTranslationService::MostAtOnce() const {
  std::lock_guard lock(mutex_);
  return mostAtOnce_;
}

// Returns the far future for an index not yet reached, so a test can compare arrival times before
// every request has come.
std::chrono::steady_clock::time_point FakeTranslationService::ArrivalOf(std::size_t index) const {
  std::lock_guard lock(mutex_);
  return index < arrivals_.size() ? arrivals_[index] : std::chrono::steady_clock::time_point::max();
}

// Runs under mutex_ except while translating. Every request, POST or not, gets an arrival time and
// a log line; only POSTs take an index and count as active.
ScriptedReply FakeTranslationService::Answer(const RecordedRequest& request) {
  std::unique_lock lock(mutex_);
  arrivals_.push_back(std::chrono::steady_clock::now());
  if (!options_.logPath.empty()) {
    std::ofstream log(options_.logPath, std::ios::binary | std::ios::app);
    log << request.body << '\n';
  }
  if (request.method != "POST") return Reply(404, "not here");
  const int index = taken_++;
  // active_ rises here and mostAtOnce_ keeps its peak; with three POSTs held at once it reaches 3.
  mostAtOnce_ = std::max(mostAtOnce_, ++active_);
  struct Leave {
    int& active;
    ~Leave() { --active; }
  };
  // The count drops under the lock again whichever way the answer ends.
  Leave leave{active_};
  // An empty reply with stallAfter set: the server writes nothing and waits for the client to
  // leave or for Stop.
  if (options_.answers == Answers::Never) return ScriptedReply{"", true, false};
  // The wait also ends on stopping_, so Stop frees held answers, which then go on to answer
  // normally.
  if (options_.heldUntilReleased)
    changed_.wait(lock, [&] { return stopping_ || released_ > index; });
  // wait_for releases the lock while waiting, so other requests arrive and are counted meanwhile.
  // Only Stop cuts the delay short.
  if (const long long delay = delayMs_.load(); delay > 0)
    changed_.wait_for(lock, std::chrono::milliseconds(delay), [&] { return stopping_; });
  const std::string text = FormValue(request.body, "srcText");
  if (options_.answers == Answers::Empty || failing_.count(text))
    return Reply(200, "{\"listTargetText\":[]}", kJsonType);
  if (options_.answers == Answers::Garbage) return Reply(200, "<html>busy</html>", kJsonType);
  // The lock is dropped while translating, so several answers translate at once. A translate
  // callback can also call this object's locking accessors without deadlock.
  lock.unlock();
  ScriptedReply reply = Reply(200,
                              options_.translate ? ReplyForForm(request.body, options_.translate)
                                                 : ReplyForForm(options_.glossary, request.body),
                              kJsonType);
  // The lock is taken again before returning because leave, destroyed before lock, decrements
  // active_ and must do so under the mutex.
  lock.lock();
  return reply;
}

}  // namespace cb::testsupport
