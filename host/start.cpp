/*
 * Builds the root view first and the window second, so a failed library leaves no window behind.
 */
#include "start.h"

#include "app_library.h"
#include "host_window.h"

#include <QLoggingCategory>

// Warnings and above are on by default; the debug line below appears only when logging rules
// enable it.
Q_LOGGING_CATEGORY(lcHost, "brovana.host", QtWarningMsg)

namespace brovana {

std::unique_ptr<HostWindow> openMainWindow(AppLibrary& library, const QByteArrayList& arguments,
                                           SecureStorage& secureStorage) {
    QWidget* root = library.createRootView(arguments, secureStorage);
    if (!root) {
        qCDebug(lcHost) << "libapp:" << library.errorString();
        return nullptr;
    }
    auto window = std::make_unique<HostWindow>();
    // The size must be set before the content is adopted, since the first frame is rendered at it.
    window->openWindow(QStringLiteral("Brovana"), QPoint(10, 10), QSize(1280, 720));
    window->adoptContent(root);
    return window;
}

} // namespace brovana
