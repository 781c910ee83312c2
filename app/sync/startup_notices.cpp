/*
 * Words the start-up messages about storage that could not be used, and tests whether the print
 * folder can be written. Apart from that test, the functions only build text from what their
 * callers found.
 */
#include "sync/startup_notices.h"

#include "offline/database_salvage.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace brovana::startup_notice {

namespace {

std::string fileName(const QString& path) {
    // Leaves out the folders, so the notices show just the file's name.
    return QFileInfo(path).fileName().toStdString();
}

} // namespace

std::string secureStorage(const std::string& failure) {
    return "The secure storage of this computer could not be used (" + failure +
           "), so the offline database is not encrypted for now.";
}

std::string database(const SetAsideDatabase& aside, const std::optional<std::string>& keyFailure) {
    const std::string name = fileName(QString::fromStdString(aside.path));
    // A key failure is handled first, and changesRecovered is not looked at in that case.
    if (keyFailure) {
        return "The offline database could not be opened without its key (" + *keyFailure +
               "). It was set aside as " + name +
               " with any sales not yet synchronized; ask for support to recover them. Brovana "
               "started with an empty offline copy.";
    }
    std::string notice = "The offline database was damaged and was set aside as " + name + ". ";
    if (aside.changesRecovered == 0)
        return notice + "No changes could be recovered from it; ask for support to check it.";
    // One gives "1 change was recovered", three give "3 changes were recovered"; zero has already
    // returned above.
    return notice + std::to_string(aside.changesRecovered) +
           (aside.changesRecovered == 1 ? " change was" : " changes were") +
           " recovered from it and will be synchronized as before.";
}

std::string pendingChanges(const QString& asidePath) {
    return "The record of changes waiting for the server's answer was damaged and was set aside "
           "as " +
           fileName(asidePath) + ". Check recent changes on the server before making them again.";
}

std::optional<std::string> printFolder(const QString& folder) {
    // mkpath also succeeds for a folder that exists, which does not prove that it can be written.
    // Creating a file does; Qt fills in the X's with a unique name and removes the file when probe
    // goes out of scope.
    if (QDir().mkpath(folder)) {
        QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-check-XXXXXX")));
        if (probe.open())
            return std::nullopt;
    }
    return "Kitchen tickets cannot be saved in " + QDir::toNativeSeparators(folder).toStdString() +
           ". They are kept on this computer and saved once the folder can be written.";
}

} // namespace brovana::startup_notice
