// Addresses typed for the translation service, for the tests of every place
// that reads one (the settings, the command line, the environment, what was
// remembered): each either usable as written without the spaces around it,
// or refused with a line beginning as given.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace cb::apptest {

struct ServiceAddressCase {
  QString typed;
  std::optional<QString> used;  // set: taken, as this
  QString refusedWith;          // otherwise the problem's beginning
};

inline const std::vector<ServiceAddressCase>& ServiceAddressCases() {
  static const std::vector<ServiceAddressCase> cases = {
      {"https://example.org/t.do", "https://example.org/t.do", {}},
      {"  http://127.0.0.1:8080/x\t ", "http://127.0.0.1:8080/x", {}},
      {"HTTP://Example.org", "HTTP://Example.org", {}},
      {"http://example.org:65535/t?from=en", "http://example.org:65535/t?from=en", {}},
      {"http://[::1]:8080/t", std::nullopt, "翻译服务地址暂不支持 IPv6 地址"},
      {"http://user@example.org/t", std::nullopt, "翻译服务地址不能含用户名"},
      {"http://example.org?q=1", std::nullopt, "翻译服务地址的主机后需先写"},
      {"http://example.org#top", std::nullopt, "翻译服务地址的主机后需先写"},
      {"http://example.org/t#top", std::nullopt, "翻译服务地址不能含“#”片段"},
      {"http://example.org:65536/t", std::nullopt, "翻译服务地址的端口"},
      {"http://example.org:0/t", std::nullopt, "翻译服务地址的端口"},
      {"http://exa mple.org/t", std::nullopt, "翻译服务地址不能含空格"},
      {"http://exa%6dple.org/t", std::nullopt, "翻译服务地址的主机名只能含"},
      {"ftp://example.org/t", std::nullopt, "翻译服务地址必须以 http:// 或 https:// 开头"},
      {"example.org/t.do", std::nullopt, "翻译服务地址必须以"},
      {"https://", std::nullopt, "翻译服务地址没有主机名"},
  };
  return cases;
}

}  // namespace cb::apptest
