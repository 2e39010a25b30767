#include "app/settings/service_address.h"

#include <QUrl>

namespace cb {

QString ServiceAddressProblem(const QString& address) {
  if (address.isEmpty()) return QStringLiteral("翻译服务地址是空的");
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid()) return QStringLiteral("翻译服务地址不是有效的 URL：%1").arg(address);
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
    return QStringLiteral("翻译服务地址必须以 http:// 或 https:// 开头：%1").arg(address);
  if (url.host().isEmpty()) return QStringLiteral("翻译服务地址没有主机名：%1").arg(address);
  return {};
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
      break;
  }
  return QStringLiteral("内置");
}

}  // namespace cb
