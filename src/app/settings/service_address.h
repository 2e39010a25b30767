// What counts as a translation service's address.
#pragma once

#include <QString>

namespace cb {

// Empty when a request to the address reaches what it means (the request's
// own reading: http or https, a plain host, an optional port and path);
// otherwise one line saying what is wrong with it, the address quoted. An
// IPv6 literal, a user part, a query or fragment right after the host, a
// fragment anywhere and spaces are refused.
QString ServiceAddressProblem(const QString& address);

// Where the address in force came from.
enum class ServiceSource { CommandLine, Environment, Settings, BuiltIn };

// "命令行", "环境变量", "设置" or "内置".
QString ServiceSourceWords(ServiceSource source);

}  // namespace cb
