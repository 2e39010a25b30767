#include "platform/ui/qt_text.h"

#include "platform/codepage/codepage.h"

namespace cb::platform {

QString ToQString(const Text& text) {
  const std::u16string units = Decode936(text.view());
  return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

Text FromQString(const QString& text) {
  const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                  static_cast<std::size_t>(text.size()));
  return Text(Encode936(units));
}

}  // namespace cb::platform
