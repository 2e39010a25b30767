// What counts as a translation service's address.
#pragma once

#include <QString>

namespace cb {

// Empty when the address is an http or https URL with a host; otherwise one
// line saying what is wrong with it.
QString ServiceAddressProblem(const QString& address);

}  // namespace cb
