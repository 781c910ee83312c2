/*
 * Prints by saving text files into a folder: print() makes the folder, asks fileName() for a name
 * built from the clock, the kind and the order id, and writes the text there in one step.
 */
#include "offline/folder_printer.h"

#include "platform/clock.h"

#include <QDir>
#include <QSaveFile>
#include <stdexcept>

namespace brovana {

namespace {

bool isSafe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

} // namespace

FolderPrinter::FolderPrinter(QString folder, const Clock& clock)
    : m_folder(std::move(folder))
    , m_clock(clock) {}

std::string FolderPrinter::fileName(const std::string& kind, const std::string& orderId) const {
    std::string name;
    // Dropping the separators of the time leaves digits of falling weight, so names sort by print
    // time. Unlike the order id, kind goes in as it is and must suit a file name.
    for (char c : isoUtcMicros(m_clock.now()))
        if (c >= '0' && c <= '9')
            name += c;
    name += "-" + kind + "-";
    for (char c : orderId)
        name += isSafe(c) ? c : '_';
    return name + ".txt";
}

void FolderPrinter::print(const std::string& kind, const std::string& orderId,
                          const std::string& text) {
    if (!QDir().mkpath(m_folder))
        throw std::runtime_error("Could not create the print folder.");
    // Written whole under a temporary name first, so a spooler never picks up half a ticket.
    QSaveFile file(QDir(m_folder).filePath(QString::fromStdString(fileName(kind, orderId))));
    // Until commit() succeeds, nothing appears under the final name; after a failed open or a
    // short write the destructor discards the temporary file.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit())
        throw std::runtime_error("Could not write a print job.");
}

} // namespace brovana
