// Expectations shared by the tests of operations that end in the fatal stop.
#pragma once

#include <string>
#include <string_view>

namespace cb::fataltest {

// A death-test pattern that matches exactly the given stderr text (UTF-8).
inline std::string Exactly(std::string_view text) {
  std::string pattern = "^";
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

// The UTF-8 stderr text of the default presenter for a stop with a message.
inline std::string StopText(int code, std::string_view message, std::string_view context) {
  std::string text = "运行时出错!\r\n";
  if (code != 0) text += "\r\n错误代码：" + std::to_string(code) + "\r\n";
  text += "\r\n错误信息：";
  text += message;
  text += "\r\n\r\n";
  text += context;
  text += "\r\n";
  return text;
}

inline constexpr std::string_view kAboveCount = "数组成员引用下标超出定义范围";
inline constexpr std::string_view kBelowOne = "数组成员引用下标必须大于等于1";

}  // namespace cb::fataltest
