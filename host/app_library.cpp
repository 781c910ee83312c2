/*
 * Finds the application library beside the program and calls its entry point to build the root
 * view. Construction only records the path; the first resolve loads the library.
 */
#include "app_library.h"

#include "shell/entry_point.h"

#include <QDir>
#include <vector>

namespace brovana {

// The name has no prefix or suffix because QLibrary tries the platform's own.
AppLibrary::AppLibrary(const QString& programFolder)
    : m_library(QDir(programFolder).filePath(QStringLiteral("data/app"))) {}

QWidget* AppLibrary::createRootView(const QByteArrayList& arguments, SecureStorage& secureStorage) {
    const auto entry =
        reinterpret_cast<BrovanaCreateRootView>(m_library.resolve(brovanaEntrySymbol));
    if (!entry)
        return nullptr;
    // These pointers borrow the bytes of arguments, which must stay unchanged during the entry
    // call.
    std::vector<const char*> pointers;
    pointers.reserve(arguments.size());
    for (const QByteArray& argument : arguments)
        pointers.push_back(argument.constData());
    const BrovanaEntryArguments entryArguments{static_cast<int>(pointers.size()), pointers.data(),
                                               &secureStorage};
    return entry(&entryArguments);
}

} // namespace brovana
