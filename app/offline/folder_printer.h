#pragma once

#include <QString>
#include <string>

namespace brovana {

class Clock;

// A printer that writes each job as a text file into a folder, for a spooler, a print service
// or a person to pick up.
class FolderPrinter {
public:
    FolderPrinter(QString folder, const Clock& clock);

    // Writes text to "<UTC time digits>-<kind>-<order id>.txt", creating the folder first; the
    // order id is reduced to letters, digits, "_" and "-" so the file lands in the folder.
    // Throws std::runtime_error when the file cannot be written.
    void print(const std::string& kind, const std::string& orderId, const std::string& text);

    // The file name a job printed at the clock's current time gets.
    std::string fileName(const std::string& kind, const std::string& orderId) const;
    const QString& folder() const { return m_folder; }
    const Clock& clock() const { return m_clock; }

private:
    QString m_folder;
    const Clock& m_clock;
};

} // namespace brovana
