#pragma once

#include "offline/local_records.h"
#include "workspace_view/list_dialog.h"

#include <QCoro/QCoroTask>
#include <vector>

namespace brovana {

class OfflineFirstApi;

// "Changes the server did not accept": the rejected outbox entries of every outlet in order,
// each with "Dismiss", which sets it aside and refreshes the sync counts; then the entries the
// server keeps failing, with their last error, which are still tried again.
class RejectedChangesDialog final : public ListDialog {
    Q_OBJECT
public:
    explicit RejectedChangesDialog(OfflineFirstApi& api, QWidget* parent = nullptr);

    QCoro::Task<void> reload();
    QCoro::Task<void> dismiss(std::int64_t seq);
    const std::vector<OutboxEntry>& entries() const { return m_entries; }
    const std::vector<OutboxEntry>& stalled() const { return m_stalled; }

signals:
    void reloaded();

private:
    void render();

    OfflineFirstApi& m_api;
    std::vector<OutboxEntry> m_entries;
    std::vector<OutboxEntry> m_stalled;
    int m_loadNumber = 0;
};

} // namespace brovana
