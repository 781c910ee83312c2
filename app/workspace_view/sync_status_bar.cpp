/*
 * Keeps the strip in step with the sync engine: each status change reaches render(), which has
 * describe() choose text, colour and icon and then sets the buttons itself. describe() is static
 * and works from its arguments alone, so the wording can be checked without a widget. The strip
 * stores no status; the constructor draws the current one because the signal reports later
 * changes.
 */
#include "workspace_view/sync_status_bar.h"

#include "sync/offline_first_api.h"
#include "ui/controls.h"
#include "ui/spinner.h"
#include "ui/theme.h"
#include "ui/transient_notice.h"
#include "workspace_view/rejected_changes_dialog.h"

#include <QDateTime>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>

namespace brovana {

namespace {
const QColor offlineBackground(0xFF, 0xF2, 0xEB);
const QColor onlineBackground(0xEE, 0xF8, 0xF0);
const QColor reviewBackground(0xFF, 0xF8, 0xE1);
} // namespace

SyncStatusBar::SyncStatusBar(OfflineFirstApi& api, OutletFunction outlet, QWidget* parent)
    : ui::Strip(parent)
    , m_api(api)
    , m_outlet(std::move(outlet))
    , m_review(ui::button({}, "text", QStringLiteral("sync-review-rejected")))
    , m_syncNow(ui::iconButton("sync", QStringLiteral("Sync now"), QStringLiteral("sync-now")))
    , m_spinner(new ui::Spinner(18, ui::ColorScheme::brovana().primary)) {
    setObjectName(QStringLiteral("sync-status-bar"));
    m_review->setStyleSheet(QStringLiteral("padding: 4px 12px;"));
    m_syncNow->setIconSize(QSize(18, 18));
    addTrailing(m_review);
    addTrailing(m_spinner);
    addTrailing(m_syncNow);
    connect(m_review, &QPushButton::clicked, this, &SyncStatusBar::openRejected);
    // m_outlet is called at the click, so the synchronisation is for the outlet chosen then and
    // not for the one at construction.
    connect(m_syncNow, &QToolButton::clicked, this,
            [this] { ui::launch(this, m_api.sync().syncNow(m_outlet())); });
    connect(&m_api.sync().status(), &SyncStatusHolder::changed, this, &SyncStatusBar::render);
    render(m_api.sync().current());
}

SyncStatusText SyncStatusBar::describe(const SyncStatus& status, bool offlineSession) {
    // `online` has three states: false means offline, true means online, and no value means not
    // known yet, shown as "Connecting…". An offline session overrides all three.
    const bool offline = (status.online.has_value() && !*status.online) || offlineSession;
    QStringList parts;
    if (offline)
        parts << QStringLiteral("Offline: sales are saved on this computer");
    else if (!status.online)
        parts << QStringLiteral("Connecting…");
    else
        parts << QStringLiteral("Online");
    // One change gives "1 change waiting to sync", three give "3 changes waiting to sync". The
    // time of the last synchronisation appears only with nothing pending and while not offline.
    if (status.pending >= 1)
        parts << QStringLiteral("%1 change%2 waiting to sync")
                     .arg(status.pending)
                     .arg(status.pending == 1 ? QString() : QStringLiteral("s"));
    else if (status.lastSync && !offline)
        parts << QStringLiteral("synced ") +
                     QDateTime::fromMSecsSinceEpoch(epochMillis(*status.lastSync))
                         .toLocalTime()
                         .toString(QStringLiteral("HH:mm"));
    if (!status.message.empty())
        parts << QString::fromStdString(status.message);
    // Offline takes precedence over the review colour. When not offline, one rejected and two
    // stalled entries add up to 3 and give the review background.
    const QColor background = offline                                 ? offlineBackground
                              : status.rejected + status.stalled == 0 ? onlineBackground
                                                                      : reviewBackground;
    return {parts.join(QStringLiteral(" · ")), background, offline ? "cloud-off" : "cloud-done",
            offline};
}

void SyncStatusBar::render(const SyncStatus& status) {
    const auto scheme = ui::ColorScheme::brovana();
    const SyncStatusText shown = describe(status, m_api.offlineSession().has_value());
    setTone(shown.background, shown.offline ? QColor(0x8A, 0x3A, 0x0E) : scheme.onSurface);
    setIcon(shown.icon);
    setText(shown.text);
    // Entries the server keeps failing are shown for review beside the refused ones.
    const int review = status.rejected + status.stalled;
    m_review->setText(QStringLiteral("%1 need review").arg(review));
    m_review->setVisible(review >= 1);
    // The spinner takes the button's place while a synchronisation runs, so a second one cannot be
    // started from here meanwhile.
    m_syncNow->setEnabled(!status.syncing);
    m_syncNow->setVisible(!status.syncing);
    m_spinner->setVisible(status.syncing);
}

void SyncStatusBar::openRejected() {
    // The dialog reads the outbox itself and deletes itself on closing; open() does not block, so
    // the strip goes on following the status behind it.
    auto* dialog = new RejectedChangesDialog(m_api, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace brovana
