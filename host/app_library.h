#pragma once

#include <QByteArrayList>
#include <QLibrary>
#include <QString>

class QWidget;

namespace brovana {
class SecureStorage;

// libapp in the folder "data" beside the program. The library stays loaded for the rest of the
// process: the root view it creates runs its code.
class AppLibrary {
public:
    explicit AppLibrary(const QString& programFolder);

    // The application's root view, or nullptr when the library or its entry cannot be loaded or
    // the entry gives no view.
    QWidget* createRootView(const QByteArrayList& arguments, SecureStorage& secureStorage);

    QString errorString() const { return m_library.errorString(); }

private:
    QLibrary m_library;
};

} // namespace brovana
