#pragma once

#include "api/tovik_api.h"
#include "core/json.h"
#include "model/native_page.h"
#include "support/fake_platform.h"
#include "workspace/native_workspace.h"

#include <QString>
#include <QWidget>
#include <functional>

namespace brovana::test {

// A signed-in owner's workspace whose page data the test sets, as a load would, and a themed
// window to show a page view in. Exports go to a temporary documents folder.
class PageFixture {
public:
    PageFixture();

    // Makes `data` the workspace's page data.
    void setPageData(const Json& data);
    // Shows the view alone in the window at the given size.
    void show(QWidget* view, QSize size);
    // Saves a picture of the window when BROVANA_TEST_OUTPUT is set.
    void screenshot(const QString& name);

    MemoryPreferenceStore preferences;
    MemorySecureStorage secureStorage;
    FakeClock clock;
    TempUserFolders folders;
    TovikApi api;
    NativeWorkspace workspace;
    QWidget window;
};

// Waits, running the event loop, until the condition holds (false after ten seconds).
bool waitFor(const std::function<bool()>& condition);

// An outlet over a few days of March 2025: orders of three types (one cancelled, one voided),
// their payments, refunds and stock.
Json marchOutlet();

} // namespace brovana::test
