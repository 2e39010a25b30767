#include "text/local.h"

#include "platform/codepage/codepage.h"

namespace cb {

Text LocalText(std::string_view utf8) { return Text(platform::Utf8To936(utf8)); }

std::string TextToUtf8Edge(const Text& text) { return platform::Cp936ToUtf8(text.view()); }

}  // namespace cb
