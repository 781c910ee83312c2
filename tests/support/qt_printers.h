#pragma once

#include <QString>
#include <ostream>

// GoogleTest prints a QString (and a QStringList) as its text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
