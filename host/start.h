#pragma once

#include <QByteArrayList>
#include <memory>

namespace brovana {

class AppLibrary;
class HostWindow;
class SecureStorage;

// Opens the program's one window: "Brovana" at (10, 10), 1280 × 720 logical units, holding the
// application's root view from the library and shown after its first frame. nullptr when the
// library gives no root view (it is missing, or its entry fails).
std::unique_ptr<HostWindow> openMainWindow(AppLibrary& library, const QByteArrayList& arguments,
                                           SecureStorage& secureStorage);

} // namespace brovana
