#include "platform/ui/qt_text.h"

#include <gtest/gtest.h>

#include <string>

namespace cb::platform {
namespace {

// The UI string is decoded straight into its own buffer: every kind of
// byte run comes out as the code page's conversion gives it, at its length,
// and goes back to the same bytes where the text maps both ways.
TEST(ToQString, DecodesEveryKindOfByteRun) {
  struct Case {
    std::string bytes;
    QString expected;
  };
  const Case cases[] = {
      {"", QString()},
      {"plain", QStringLiteral("plain")},
      {"a\xD6\xD0" "b\xCE\xC4", QString::fromUtf8("a中b文")},
      {"\x80\xFF", QString(QChar(0x20AC)) + QChar(0xF8F5)},
      {"end\xD6", QStringLiteral("end?")},
  };
  for (const Case& c : cases) {
    const QString got = ToQString(Text(c.bytes));
    EXPECT_EQ(got, c.expected) << c.bytes;
    EXPECT_EQ(got.size(), c.expected.size()) << c.bytes;
  }
  std::string long936;
  for (int i = 0; i < 100000; ++i) long936 += i % 2 ? "ab " : "\xD6\xD0";
  const QString longText = ToQString(Text(long936));
  EXPECT_EQ(longText.size(), 100000 / 2 * 3 + 100000 / 2);
  EXPECT_EQ(FromQString(longText), Text(long936));
}

}  // namespace
}  // namespace cb::platform
