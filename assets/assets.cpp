/*
 * Reads a file compiled into the program through Qt's resource system, under the :/assets/ prefix,
 * and returns it whole.
 */
#include "assets/assets.h"

#include <QFile>
#include <stdexcept>
#include <string>

namespace brovana {

QByteArray readAsset(std::string_view name) {
    // The size is passed because a string_view need not end in a null.
    QFile file(QStringLiteral(":/assets/") +
               QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The asset " + std::string(name) + " is missing.");
    return file.readAll();
}

} // namespace brovana
