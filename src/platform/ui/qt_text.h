// Texts crossing between the program's code-page-936 bytes and Qt's UTF-16.
#pragma once

#include <QString>

#include "base/types.h"

namespace cb::platform {

// The 936 text as Qt text; undecodable bytes become "?".
QString ToQString(const Text& text);

// Qt text as 936; characters 936 cannot hold become "?".
Text FromQString(const QString& text);

}  // namespace cb::platform
