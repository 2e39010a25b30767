/*
 * Turns a typed translation-service address into a one-line problem message, empty when the
 * address is usable. It reuses the request code's own address reading. It also gives the words for
 * where the address in force came from.
 */
#include "app/settings/service_address.h"

#include "platform/ui/qt_text.h"
#include "web/service_address.h"

namespace cb {

QString ServiceAddressProblem(const QString& address) {
  if (address.isEmpty()) return QStringLiteral("翻译服务地址是空的");
  // The request's own reading: what it would misread is refused here.
  const ServiceAddressReading reading = ReadServiceAddress(platform::FromQString(address));
  // When the reading yields an address, the result is empty.
  if (reading.address) return {};
  return QStringLiteral("翻译%1：%2").arg(platform::ToQString(reading.problem), address);
}

QString ServiceSourceWords(ServiceSource source) {
  switch (source) {
    case ServiceSource::CommandLine:
      return QStringLiteral("命令行");
    case ServiceSource::Environment:
      return QStringLiteral("环境变量");
    case ServiceSource::Settings:
      return QStringLiteral("设置");
    case ServiceSource::BuiltIn:
      // BuiltIn, and any value outside the enum, falls through to the built-in words.
      break;
  }
  return QStringLiteral("内置");
}

}  // namespace cb
