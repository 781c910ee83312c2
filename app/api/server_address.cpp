/*
 * Turns the address of a server, typed or configured, into one canonical origin string, or throws.
 * The text is parsed strictly, checked for its shape, then for its scheme and host, and rebuilt
 * from those parts, so that spellings of one server compare equal as plain strings.
 */
#include "api/server_address.h"

#include "api/api_messages.h"
#include "core/api_exception.h"

#include <QString>
#include <array>

namespace brovana {
namespace {

// Compared with QUrl::host(), which gives an IPv6 literal without its brackets, hence "::1".
constexpr std::array plainHttpHosts{"localhost", "127.0.0.1", "::1", "10.0.2.2"};

// The authority as written: between "//" and the first "/", "?" or "#".
QStringView writtenAuthority(QStringView text) {
    const qsizetype start = text.indexOf(u"//");
    if (start < 0) {
        return {};
    }
    QStringView rest = text.mid(start + 2);
    qsizetype end = rest.size();
    for (QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < end) {
            end = at;
        }
    }
    return rest.left(end);
}

bool isWellFormedOrigin(const QString& text, const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.isRelative() && (scheme == u"http" || scheme == u"https") &&
           !url.host().isEmpty() && !writtenAuthority(text).contains(u'@') &&
           (url.path().isEmpty() || url.path() == u"/") && !url.hasQuery() && !url.hasFragment();
}

} // namespace

bool isAllowedServerUri(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    if (scheme == u"https") {
        return true;
    }
    if (scheme != u"http") {
        return false;
    }
    const QString host = address.host().toLower();
    for (const char* allowed : plainHttpHosts) {
        if (host == QLatin1String(allowed)) {
            return true;
        }
    }
    return false;
}

std::string validateServerAddress(std::string_view text) {
    const QString trimmed = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!isWellFormedOrigin(trimmed, url)) {
        throw ApiException(messages::enterApiUrl);
    }
    if (!isAllowedServerUri(url)) {
        throw ApiException(messages::useHttps);
    }
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == u"https" ? 443 : 80;
    QUrl origin;
    origin.setScheme(scheme);
    origin.setHost(url.host().toLower());
    if (url.port() != -1 && url.port() != defaultPort) {
        origin.setPort(url.port());
    }
    return origin.toString().toStdString();
}

std::string defaultServerAddress() {
    const QString fromEnvironment = qEnvironmentVariable("BROVANA_SERVER").trimmed();
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment.toStdString();
    }
    return BROVANA_DEFAULT_SERVER;
}

} // namespace brovana
