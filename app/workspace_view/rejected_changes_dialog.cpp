/*
 * Shows two lists read from the local outbox: rejected entries, which can be dismissed, and
 * pending entries with enough failed attempts to count as stalled, which are for information.
 * reload() reads both, stores them and calls render(), which makes the rows anew from the stored
 * lists. dismiss() changes the database, refreshes the sync counts and then reloads. Both
 * coroutines may resume after the dialog is gone, so they check a QPointer before touching members
 * again.
 */
#include "workspace_view/rejected_changes_dialog.h"

#include "offline/local_database.h"
#include "sync/offline_first_api.h"
#include "sync/sync_engine.h"
#include "ui/controls.h"
#include "ui/transient_notice.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcWorkspaceView)

namespace brovana {

RejectedChangesDialog::RejectedChangesDialog(OfflineFirstApi& api, QWidget* parent)
    : ListDialog(QStringLiteral("Changes the server did not accept"), 520,
                 QStringLiteral("rejected-changes-dialog"), QStringLiteral("rejected"), parent)
    , m_api(api) {
    render();
    reload();
}

QCoro::Task<void> RejectedChangesDialog::reload() {
    // Numbers the loads so that the latest one wins. If a second load starts while the first still
    // waits, m_loadNumber is 2 and the first, holding 1, returns without overwriting the newer
    // lists.
    const int loadNumber = ++m_loadNumber;
    QPointer<RejectedChangesDialog> self(this);
    std::vector<OutboxEntry> entries;
    std::vector<OutboxEntry> stalled;
    try {
        // No outlet is passed, so entries of all outlets are read. The dialog is checked before
        // the second read because m_api is reached through it.
        entries = co_await m_api.database().outbox(std::nullopt, "rejected");
        if (self)
            stalled = co_await m_api.database().outbox(std::nullopt, "pending");
    } catch (const std::exception& e) {
        qCWarning(lcWorkspaceView) << "reading rejected changes failed:" << e.what();
    }
    if (!self || loadNumber != m_loadNumber)
        co_return;
    std::sort(entries.begin(), entries.end(),
              [](const OutboxEntry& a, const OutboxEntry& b) { return a.seq < b.seq; });
    // Drops the pending entries that are merely waiting; those with exactly `stalledAfter`
    // attempts stay in the list.
    std::erase_if(stalled, [](const OutboxEntry& entry) {
        return entry.attempts < SyncEngine::stalledAfter;
    });
    m_entries = std::move(entries);
    m_stalled = std::move(stalled);
    render();
    emit reloaded();
}

QCoro::Task<void> RejectedChangesDialog::dismiss(std::int64_t seq) {
    QPointer<RejectedChangesDialog> self(this);
    // Held outside the dialog, so the counts are refreshed even if it is closed during the first
    // wait. They come after the dismissal so that they take it into account.
    OfflineFirstApi& api = m_api;
    co_await api.database().dismiss(seq);
    co_await api.sync().refreshCounts();
    if (self)
        co_await reload();
}

namespace {

QString entryTitle(const OutboxEntry& entry) {
    QString title = QString::fromStdString(entry.command);
    if (entry.localRef && !entry.localRef->empty())
        title += QStringLiteral(" · ") + QString::fromStdString(*entry.localRef);
    return title;
}

} // namespace

void RejectedChangesDialog::render() {
    std::vector<QWidget*> rows;
    for (const OutboxEntry& entry : m_entries) {
        const QString title = entryTitle(entry);
        const QString subtitle = QString::fromStdString(entry.lastError.value_or("")) +
                                 QStringLiteral("\nRecorded ") +
                                 QString::fromStdString(entry.recordedAt);
        auto* dismissButton = ui::button(QStringLiteral("Dismiss"), "text",
                                         QStringLiteral("rejected-dismiss-%1").arg(entry.seq));
        // Copied because `entry` refers into m_entries, which the next reload replaces. Using seq
        // in the object names also keeps them the same when rows above are removed.
        const std::int64_t seq = entry.seq;
        connect(dismissButton, &QPushButton::clicked, this,
                [this, seq] { ui::launch(this, dismiss(seq)); });
        QWidget* item = row(title, subtitle, dismissButton);
        item->setObjectName(QStringLiteral("rejected-entry-%1").arg(entry.seq));
        rows.push_back(item);
    }
    for (const OutboxEntry& entry : m_stalled) {
        const QString subtitle =
            QStringLiteral("Not accepted yet after %1 attempts, still retrying: ")
                .arg(entry.attempts) +
            QString::fromStdString(entry.lastError.value_or("")) + QStringLiteral("\nRecorded ") +
            QString::fromStdString(entry.recordedAt);
        QWidget* item = row(entryTitle(entry), subtitle, nullptr);
        item->setObjectName(QStringLiteral("stalled-entry-%1").arg(entry.seq));
        rows.push_back(item);
    }
    setRows(rows, QStringLiteral("Nothing to review."));
}

} // namespace brovana
