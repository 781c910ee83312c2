/*
 * Reads a JSON document from a file and gives back an object or throws.
 */
#include "workspace/workspace_configuration.h"

#include <QFile>
#include <stdexcept>

namespace brovana {

Json readWorkspaceConfiguration(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The workspace configuration could not be read.");
    // With the parser's exceptions switched off, broken text, and an empty file too, gives a
    // discarded value.
    const Json document = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (document.is_discarded())
        throw std::runtime_error("The workspace configuration is not valid JSON.");
    return document.is_object() ? document : Json::object();
}

} // namespace brovana
