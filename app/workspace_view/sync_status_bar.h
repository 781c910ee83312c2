#pragma once

#include "sync/sync_status.h"
#include "ui/strip.h"

#include <QColor>
#include <functional>
#include <optional>
#include <string>

class QPushButton;
class QToolButton;

namespace brovana {

class OfflineFirstApi;
namespace ui {
class Spinner;
}

// What the status strip says for one sync status.
struct SyncStatusText {
    QString text;
    QColor background;
    const char* icon;
    bool offline;
};

// The thin strip above the workspace: online or offline, changes waiting to sync, the last
// synchronisation, the last problem; "N need review" opens the rejected changes, "Sync now" runs
// a synchronisation of the current outlet. It follows the sync engine's status.
class SyncStatusBar final : public ui::Strip {
    Q_OBJECT
public:
    using OutletFunction = std::function<std::optional<std::string>()>;

    SyncStatusBar(OfflineFirstApi& api, OutletFunction outlet, QWidget* parent = nullptr);

    // Offline when the status says so or the client holds an offline session.
    static SyncStatusText describe(const SyncStatus& status, bool offlineSession);

private:
    void render(const SyncStatus& status);
    void openRejected();

    OfflineFirstApi& m_api;
    OutletFunction m_outlet;
    QPushButton* m_review;
    QToolButton* m_syncNow;
    ui::Spinner* m_spinner;
};

} // namespace brovana
