/*
 * Opens an HTTP CONNECT tunnel on the caller's socket. It connects without blocking under a time
 * limit, sends the CONNECT request, reads the reply's header block and, for a non-2xx answer, its
 * body. Every wait goes through WaitMs and WaitFor, so each step is bounded both by its own limit
 * from HttpLimits and by the one overall deadline. Stream wraps the socket for sending and
 * reading. OpenTunnel reads into one buffer up to the empty line, parses the status, and hands the
 * bytes read past the block to ReadBody, which follows the framing that FramingOf finds in the
 * headers.
 */
#include "platform/http/proxy_tunnel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <string_view>

namespace cb::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds one step may wait: its own limit, never past the deadline.
int WaitMs(long seconds, Clock::time_point deadline) {
  // Negative once the deadline has passed; the clamp below then gives 0, so poll only checks
  // readiness and returns at once. Example: a 30 s limit with 12.5 s left gives 12500.
  const long long left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  const long long wait = std::min(static_cast<long long>(seconds) * 1000, left);
  // Capping at INT_MAX keeps the narrowing cast in range when a limit is very large.
  return wait > 0 ? static_cast<int>(std::min<long long>(wait, INT_MAX)) : 0;
}

// Restarts poll after a signal. Only a positive count gives true, so a timeout and a poll failure
// both give false. An error or hang-up on the socket also counts as ready, and the following send
// or recv then reports it.
bool WaitFor(int fd, short events, int ms) {
  pollfd entry{fd, events, 0};
  int ready = 0;
  do {
    ready = poll(&entry, 1, ms);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// ASCII-only lowering that does not depend on the locale; header names are ASCII.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// Only spaces and tabs are stripped at the front, but CR and LF are also stripped at the back, so
// a line split on '\n' loses its '\r' here.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// The socket as a bounded byte stream: every wait is cut off by the stall
// limit and the deadline.
class Stream {
 public:
  // `limits` is held by reference, so the HttpLimits must outlive the Stream.
  Stream(int fd, const HttpLimits& limits, Clock::time_point deadline)
      : fd_(fd), limits_(limits), deadline_(deadline) {}

  // Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a closed peer into an
  // error return instead of SIGPIPE. EAGAIN waits for writability within the stall limit and the
  // deadline; a zero return or any other error gives false.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(sent));
      } else if (sent < 0 && errno == EINTR) {
        continue;
      } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!WaitFor(fd_, POLLOUT, WaitMs(limits_.stallSeconds, deadline_))) return false;
      } else {
        return false;
      }
    }
    return true;
  }

  // Appends what arrives next to `buffer`; false at the end of the stream,
  // on an error and when nothing arrives in time.
  bool More(std::string& buffer) {
    // Each pass waits before reading, so a read never blocks. A recv of 0 means the peer closed
    // and gives false. At most 4096 bytes are appended per call, so callers loop until they have
    // enough.
    for (;;) {
      if (!WaitFor(fd_, POLLIN, WaitMs(limits_.stallSeconds, deadline_))) return false;
      char chunk[4096];
      const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
      if (got > 0) {
        buffer.append(chunk, static_cast<std::size_t>(got));
        return true;
      }
      if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      return false;
    }
  }

 private:
  int fd_;
  const HttpLimits& limits_;
  Clock::time_point deadline_;
};

// Leaves the socket non-blocking after it returns, which is why Stream handles EAGAIN. EINPROGRESS
// or EINTR means the connection is still going on. Writability after the wait only says it
// finished; SO_ERROR tells whether it succeeded.
bool ConnectWithin(int fd, const void* address, unsigned length, int ms) {
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  if (connect(fd, static_cast<const sockaddr*>(address), static_cast<socklen_t>(length)) == 0) {
    return true;
  }
  if (errno != EINPROGRESS && errno != EINTR) return false;
  if (!WaitFor(fd, POLLOUT, ms)) return false;
  int error = 0;
  socklen_t size = sizeof error;
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// What the header block says about the body that follows it.
struct BodyFraming {
  bool chunked = false;
  bool counted = false;
  std::size_t length = 0;
};

// Skips the status line and walks each following line. Lines without a colon are ignored, and a
// later header of the same name overrides an earlier one. Only the last seven characters of
// Transfer-Encoding are compared, so "gzip, chunked" counts as chunked. A Content-Length that does
// not parse whole leaves earlier values alone.
BodyFraming FramingOf(std::string_view block) {
  BodyFraming framing;
  std::size_t start = block.find('\n');  // past the status line
  while (start != std::string_view::npos && start + 1 < block.size()) {
    const std::size_t end = block.find('\n', start + 1);
    const std::string_view line =
        block.substr(start + 1, end == std::string_view::npos ? std::string_view::npos
                                                              : end - start - 1);
    // When no newline follows, `end` is npos and the loop stops after this last line.
    start = end;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = Trimmed(line.substr(0, colon));
    const std::string_view value = Trimmed(line.substr(colon + 1));
    if (SameIgnoringCase(name, "transfer-encoding")) {
      framing.chunked = value.size() >= 7 &&
                        SameIgnoringCase(value.substr(value.size() - 7), "chunked");
    } else if (SameIgnoringCase(name, "content-length")) {
      std::size_t length = 0;
      const auto [last, error] = std::from_chars(value.data(), value.data() + value.size(), length);
      if (error == std::errc() && last == value.data() + value.size()) {
        framing.counted = true;
        framing.length = length;
      }
    }
  }
  return framing;
}

// Reads a refusal's body after its header block; `pending` holds the bytes
// already read past the block. The body ends where its framing says, at the
// end of the stream, or at `limit` bytes.
std::string ReadBody(Stream& stream, std::string pending, const BodyFraming& framing,
                     std::size_t limit) {
  std::string body;
  if (!framing.chunked) {
    // Without Content-Length the body runs to the end of the stream or `limit`. Example:
    // Content-Length 5000 with limit 1024 reads until at least 1024 bytes arrive, then cuts to
    // 1024.
    const std::size_t want = framing.counted ? std::min(framing.length, limit) : limit;
    body = std::move(pending);
    while (body.size() < want && stream.More(body)) {
    }
    if (body.size() > want) body.resize(want);
    return body;
  }
  // Each pass parses one hex size line, takes that many data bytes, then skips the line ending
  // after them.
  for (;;) {
    std::size_t lineEnd = pending.find('\n');
    while (lineEnd == std::string::npos) {
      // A size line with no newline within 4096 bytes, or a stream that ends first, stops the body
      // with what was collected.
      if (pending.size() > 4096 || !stream.More(pending)) return body;
      lineEnd = pending.find('\n');
    }
    std::size_t size = 0;
    // from_chars stops at the first non-hex character, so a chunk extension is ignored: "1a;x"
    // gives 26.
    const std::string_view sizeText = Trimmed(std::string_view(pending).substr(0, lineEnd));
    const auto [end, error] =
        std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size, 16);
    if (error != std::errc() || end == sizeText.data()) return body;
    pending.erase(0, lineEnd + 1);
    // A zero-size chunk is the last; any trailer lines after it are not read.
    if (size == 0) return body;
    while (pending.size() < size && body.size() + pending.size() < limit) {
      if (!stream.More(pending)) break;
    }
    // Example: size 100, 60 bytes pending after the stream ended, 1000 left under the limit gives
    // a take of 60, and the next line returns the partial body.
    const std::size_t take = std::min({size, pending.size(), limit - body.size()});
    body.append(pending, 0, take);
    if (take < size || body.size() >= limit) return body;
    pending.erase(0, take);
    // The line ending after the chunk's data.
    while (pending.size() < 2 && stream.More(pending)) {
    }
    // Accepts CRLF or a bare LF. Anything else stays in `pending` and is parsed as the next size
    // line.
    if (pending.compare(0, 2, "\r\n") == 0) {
      pending.erase(0, 2);
    } else if (!pending.empty() && pending[0] == '\n') {
      pending.erase(0, 1);
    }
  }
}

}  // namespace

TunnelAnswer OpenTunnel(int fd, const void* address, unsigned addressLength,
                        const std::string& authority, const std::string& agent,
                        const HttpLimits& limits, Clock::time_point deadline) {
  TunnelAnswer answer;
  // The connect wait is the smaller of connectSeconds and the time left; on failure `answer` keeps
  // all its defaults.
  if (!ConnectWithin(fd, address, addressLength, WaitMs(limits.connectSeconds, deadline))) {
    return answer;
  }
  Stream stream(fd, limits, deadline);
  std::string request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
  if (!agent.empty()) request += "User-Agent: " + agent + "\r\n";
  request += "\r\n";
  if (!stream.Send(request)) return answer;

  // The header block, up to its empty line.
  std::string buffer;
  std::size_t blockEnd = std::string::npos;
  std::size_t restStart = 0;
  for (;;) {
    // Both block endings are searched on each pass, and the earlier one wins. `blockEnd` keeps the
    // last header line's own ending but not the empty line. Example: "HTTP/1.1 407 X\r\n\r\n"
    // gives crlf 14, blockEnd 16 and restStart 18.
    if (const std::size_t crlf = buffer.find("\r\n\r\n"); crlf != std::string::npos) {
      blockEnd = crlf + 2;
      restStart = crlf + 4;
    }
    // While `blockEnd` is still npos, any LF pair passes the comparison.
    if (const std::size_t lf = buffer.find("\n\n"); lf != std::string::npos && lf + 1 < blockEnd) {
      blockEnd = lf + 1;
      restStart = lf + 2;
    }
    if (blockEnd != std::string::npos) break;
    // The size is checked before each read, so the buffer can pass kMaxHeaderBlock by up to one
    // 4096-byte chunk.
    if (buffer.size() > HttpReply::kMaxHeaderBlock || !stream.More(buffer)) return answer;
  }
  const std::string_view block = std::string_view(buffer).substr(0, blockEnd);
  if (block.substr(0, 5) != "HTTP/") return answer;
  const std::size_t space = block.find(' ');
  long status = 0;
  if (space != std::string_view::npos) {
    // Parses the digits after the first space. Text that is not a number leaves status 0, which
    // the next check rejects.
    std::from_chars(block.data() + space + 1, block.data() + block.size(), status);
  }
  if (status < 100) return answer;
  answer.answered = true;
  answer.status = status;
  // A 2xx answer returns at once; no body is read.
  if (status >= 200 && status < 300) {
    answer.open = true;
    return answer;
  }
  answer.headerBlock = std::string(block);
  // The buffer can overrun kMaxHeaderBlock, so the kept block is cut to it and the cut is flagged.
  if (answer.headerBlock.size() > HttpReply::kMaxHeaderBlock) {
    answer.headerBlock.resize(HttpReply::kMaxHeaderBlock);
    answer.headerBlockCut = true;
  }
  // Bytes already read past the empty line go to ReadBody as the body's start.
  answer.body = ReadBody(stream, buffer.substr(restStart), FramingOf(block), limits.maxBodyBytes);
  return answer;
}

}  // namespace cb::platform
