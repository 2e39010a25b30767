#include "translate/percent_encode.h"

#include <gtest/gtest.h>

#include <string>

#include "text/local.h"

namespace cb {
namespace {

struct Case {
  Text text;
  PercentEncodeOptions options;
  Text expected;
};

TEST(PercentEncode, Table) {
  const Case cases[] = {
      {Text(), {}, Text()},
      {Text(), {.keepPlain = true, .asUtf8 = true}, Text()},
      {"A\n", {}, "%41%0A"},
      {"a/-._ ", {.keepPlain = true}, "a%2F-.%5F%20"},
      {"09AZaz~*+,:@[`{", {.keepPlain = true},
       "09AZaz%7E%2A%2B%2C%3A%40%5B%60%7B"},
      // "中" is D6 D0 in 936 and E4 B8 AD in UTF-8.
      {LocalText("中"), {}, "%D6%D0"},
      {LocalText("中"), {.asUtf8 = true}, "%E4%B8%AD"},
      {LocalText("中"), {.keepPlain = true, .asUtf8 = true}, "%E4%B8%AD"},
      // Bytes are judged one by one: the trail byte 0x61 of B2 61 stays "a".
      {Text(std::string_view("\xB2\x61")), {.keepPlain = true}, "%B2a"},
      {Text(std::string_view("\xB2\x61")), {}, "%B2%61"},
      // 0x80 is the euro sign, three UTF-8 bytes.
      {Text(std::string_view("\x80")), {.asUtf8 = true}, "%E2%82%AC"},
      {"Hello world", {.asUtf8 = true},
       "%48%65%6C%6C%6F%20%77%6F%72%6C%64"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentEncode(c.text, c.options), c.expected)
        << c.text << " keepPlain=" << c.options.keepPlain << " asUtf8=" << c.options.asUtf8;
  }
}

// Appending encodes the bytes as they are, after what the buffer held, in
// exactly the room PercentEncodedSize gives.
TEST(PercentEncode, AppendsInTheSizeGiven) {
  const std::string_view bytes("a/-._ \xD6\xD0\x00z", 10);
  for (const bool keepPlain : {false, true}) {
    std::string out = "x=";
    AppendPercentEncoded(out, bytes, keepPlain);
    EXPECT_EQ(out, keepPlain ? "x=a%2F-.%5F%20%D6%D0%00z" : "x=%61%2F%2D%2E%5F%20%D6%D0%00%7A");
    EXPECT_EQ(PercentEncodedSize(bytes, keepPlain), out.size() - 2) << keepPlain;
  }
}

}  // namespace
}  // namespace cb
