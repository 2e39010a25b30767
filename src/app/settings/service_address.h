// What counts as a translation service's address.
#pragma once

#include <QString>

namespace cb {

// Empty when the address is an http or https URL with a host; otherwise one
// line saying what is wrong with it.
QString ServiceAddressProblem(const QString& address);

// Where the address in force came from.
enum class ServiceSource { CommandLine, Environment, Settings, BuiltIn };

// "命令行", "环境变量", "设置" or "内置".
QString ServiceSourceWords(ServiceSource source);

}  // namespace cb
