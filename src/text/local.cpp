#include "text/local.h"

#include "platform/codepage/codepage.h"

namespace cb {

// Converts UTF-8 to 936 bytes through the platform code-page routine.
Text LocalText(std::string_view utf8) { return Text(platform::Utf8To936(utf8)); }

}  // namespace cb
