#include "platform/ui/qt_text.h"

#include "platform/codepage/codepage.h"

namespace cb::platform {

// Decoded straight into the string, made at its size: a megabyte text is not
// decoded into a buffer of its own first and copied over.
QString ToQString(const Text& text) {
  if (text.empty()) return QString::fromUtf16(u"", 0);
  QString out(static_cast<qsizetype>(Decode936Units(text.view())), Qt::Uninitialized);
  Decode936Into(text.view(), reinterpret_cast<char16_t*>(out.data()));
  return out;
}

Text FromQString(const QString& text) {
  const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                  static_cast<std::size_t>(text.size()));
  return Text(Encode936(units));
}

}  // namespace cb::platform
