/*
 * Gives the offline tests one database file inside the fixture's temporary application-support
 * folder, opened with its fake clock and reachable by path for raw access.
 */
#include "offline_fixture.h"

#include <QDir>
#include <fstream>
#include <sstream>

namespace brovana::test {

OfflineFixture::OfflineFixture() = default;

std::string OfflineFixture::path() const {
    return QDir(folders.applicationSupport())
        .filePath(QString::fromUtf8(LocalDatabase::fileName))
        .toStdString();
}

std::unique_ptr<LocalDatabase> OfflineFixture::open(std::optional<std::string> key) {
    return await(LocalDatabase::open(QString::fromStdString(path()), std::move(key), clock));
}

std::string OfflineFixture::bytesOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that did not open contributes no characters, leaving the result empty.
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

} // namespace brovana::test
