// Texts crossing between the program's code-page-936 bytes and Qt's UTF-16.
#pragma once

#include <QString>
#include <QStringView>

#include "base/types.h"

namespace cb::platform {

// The 936 text as Qt text; undecodable bytes become "?".
QString ToQString(const Text& text);

// Qt text as 936; characters 936 cannot hold become "?".
Text FromQString(const QString& text);

// Where a cut of the text after `length` units leaves whole characters:
// length, or one unit less where the cut would part a surrogate pair.
// length is taken as it is outside 1..size - 1.
inline qsizetype WholeCharacterCut(QStringView text, qsizetype length) {
  return length > 0 && length < text.size() && text[length - 1].isHighSurrogate() ? length - 1
                                                                                   : length;
}

}  // namespace cb::platform
