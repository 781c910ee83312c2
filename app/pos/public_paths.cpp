/*
 * Builds server paths in which the variable part stays one encoded segment: publicMenuPath("a b",
 * true) gives "/api/public/a%20b/table".
 */
#include "pos/public_paths.h"

#include <QString>
#include <QUrl>

namespace brovana {

std::string uriComponent(std::string_view text) {
    return QUrl::toPercentEncoding(
               QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
        .toStdString();
}

std::string publicMenuPath(std::string_view slug, bool atTable) {
    return "/api/public/" + uriComponent(slug) + (atTable ? "/table" : "");
}

std::string customerDisplayPath(std::string_view token) {
    return "/api/display/" + uriComponent(token);
}

} // namespace brovana
