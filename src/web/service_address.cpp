/*
 * Checks a translation service URL against a narrow form and returns either the address the URL
 * readers take from it or a one-line refusal. The checks run in a fixed order, and the first
 * failure returns through Refused. Only when all of them pass are UrlHost and UrlPath called, so
 * the reported host and path are exactly what those readers produce.
 */
#include "web/service_address.h"

#include <string_view>

#include "text/letter_case.h"
#include "text/slice.h"
#include "web/url.h"

namespace cb {
namespace {

// A message in 936 bytes.
ServiceAddressReading Refused(std::string_view message) { return {std::nullopt, Text(message)}; }

// Applied after lower-casing, so capital letters pass; any byte from 0x80 up fails, which refuses
// two-byte characters in the host.
bool PlainHostByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

}  // namespace

ServiceAddressReading ReadServiceAddress(const Text& url) {
  const std::string_view text = url.view();
  const Text scheme = TextLower(TextLeft(url, 8));
  const bool secure = scheme == Text("https://");
  if (!secure && TextLeft(scheme, 7) != Text("http://"))
    return Refused("\xB7\xFE\xCE\xF1\xB5\xD8\xD6\xB7\xB1\xD8\xD0\xEB\xD2\xD4 http:// \xBB\xF2 https:// \xBF\xAA\xCD\xB7");
  for (const char c : text) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
      return Refused("\xB7\xFE\xCE\xF1\xB5\xD8\xD6\xB7\xB2\xBB\xC4\xDC\xBA\xAC\xBF\xD5\xB8\xF1\xBB\xF2\xBF\xD8\xD6\xC6\xD7\xD6\xB7\xFB");
  }
  const std::string_view rest = text.substr(secure ? 8 : 7);
  const std::string_view authority = rest.substr(0, rest.find('/'));
  if (authority.find('@') != std::string_view::npos)
    return Refused("\xB7\xFE\xCE\xF1\xB5\xD8\xD6\xB7\xB2\xBB\xC4\xDC\xBA\xAC\xD3\xC3\xBB\xA7\xC3\xFB\xA3\xA8\xA1\xB0@\xA1\xB1\xA3\xA9");
  if (authority.find_first_of("?#") != std::string_view::npos)
    return Refused("\xB7\xFE\xCE\xF1\xB5\xD8\xD6\xB7\xB5\xC4\xD6\xF7\xBB\xFA\xBA\xF3\xD0\xE8\xCF\xC8\xD0\xB4\xA1\xB0/\xA1\xB1\xA3\xAC\xD4\xD9\xD0\xB4\xA1\xB0?\xA1\xB1\xBB\xF2\xA1\xB0#\xA1\xB1");
  // Searched over the whole URL because UrlPath keeps a fragment in the path it returns.
  if (text.find('#') != std::string_view::npos)
    return Refused("\xB7\xFE\xCE\xF1\xB5\xD8\xD6\xB7\xB2\xBB\xC4\xDC\xBA\xAC\xA1\xB0#\xA1\xB1\xC6\xAC\xB6\xCE");
  if (authority.find_first_of("[]") != std::string_view::npos)
    return Refused("\xB7\xFE\xCE\xF1\xB5\xD8\xD6\xB7\xD4\xDD\xB2\xBB\xD6\xA7\xB3\xD6 IPv6 \xB5\xD8\xD6\xB7\xA3\xAC\xC7\xEB\xB8\xC4\xD3\xC3\xD6\xF7\xBB\xFA\xC3\xFB");
  const std::size_t colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (host.empty())
    return Refused("\xB7\xFE\xCE\xF1\xB5\xD8\xD6\xB7\xC3\xBB\xD3\xD0\xD6\xF7\xBB\xFA\xC3\xFB");
  const Text lowerHost = TextLower(Text(host));
  for (const char c : lowerHost.view()) {
    if (!PlainHostByte(c))
      return Refused("\xB7\xFE\xCE\xF1\xB5\xD8\xD6\xB7\xB5\xC4\xD6\xF7\xBB\xFA\xC3\xFB\xD6\xBB\xC4\xDC\xBA\xAC\xD7\xD6\xC4\xB8\xA1\xA2\xCA\xFD\xD7\xD6\xA1\xA2\xA1\xB0-\xA1\xB1\xA1\xA2\xA1\xB0.\xA1\xB1\xBA\xCD\xA1\xB0_\xA1\xB1");
  }
  int port = secure ? 443 : 80;
  if (colon != std::string_view::npos) {
    const std::string_view digits = authority.substr(colon + 1);
    int value = 0;
    // At most five digits keep value below 100000, so it cannot overflow; ok stays false after the
    // first non-digit. This refuses "81x", "" and "0", and the range test refuses 65536.
    bool ok = !digits.empty() && digits.size() <= 5;
    for (const char c : digits) {
      ok = ok && c >= '0' && c <= '9';
      if (ok) value = value * 10 + (c - '0');
    }
    if (!ok || value < 1 || value > 65535)
      return Refused("\xB7\xFE\xCE\xF1\xB5\xD8\xD6\xB7\xB5\xC4\xB6\xCB\xBF\xDA\xD0\xEB\xCA\xC7 1 \xB5\xBD 65535 \xB5\xC4\xCA\xFD\xD7\xD6");
    port = value;
  }
  // What the request itself reads from the URL; the checks above make it
  // the same as what the URL means.
  return {ServiceAddress{secure, UrlHost(url), port, UrlPath(url)}, Text()};
}

}  // namespace cb
