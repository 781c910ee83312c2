#include "api/session_cookie.h"

#include <QRegularExpression>

namespace brovana {

std::optional<std::string> findSessionCookie(std::string_view setCookieHeader) {
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:^|,\s*)tovik-session=([^;,\s]*))"));
    const QString header =
        QString::fromLatin1(setCookieHeader.data(), qsizetype(setCookieHeader.size()));
    const QRegularExpressionMatch match = pattern.match(header);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // Back to the header's own bytes: as UTF-8, a byte above 127 would become two others.
    return match.captured(1).toLatin1().toStdString();
}

} // namespace brovana
