#include "workspace_view/rejected_changes_dialog.h"

#include "offline/local_database.h"
#include "sync/offline_first_api.h"
#include "ui/controls.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcWorkspaceView)

namespace brovana {

RejectedChangesDialog::RejectedChangesDialog(OfflineFirstApi& api, QWidget* parent)
    : QDialog(parent)
    , m_api(api)
    , m_list(new QVBoxLayout) {
    setObjectName(QStringLiteral("rejected-changes-dialog"));
    setWindowTitle(QStringLiteral("Changes the server did not accept"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(ui::label(windowTitle(), "headline"));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    content->setFixedWidth(520);
    content->setLayout(m_list);
    m_list->setContentsMargins(0, 8, 0, 8);
    scroll->setWidget(content);
    scroll->setMinimumWidth(540);
    layout->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox;
    auto* close = ui::button(QStringLiteral("Close"), "text", QStringLiteral("rejected-close"));
    buttons->addButton(close, QDialogButtonBox::RejectRole);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    render();
    reload();
}

QCoro::Task<void> RejectedChangesDialog::reload() {
    const int loadNumber = ++m_loadNumber;
    QPointer<RejectedChangesDialog> self(this);
    std::vector<OutboxEntry> entries;
    try {
        entries = co_await m_api.database().outbox(std::nullopt, "rejected");
    } catch (const std::exception& e) {
        qCWarning(lcWorkspaceView) << "reading rejected changes failed:" << e.what();
    }
    if (!self || loadNumber != m_loadNumber)
        co_return;
    std::sort(entries.begin(), entries.end(),
              [](const OutboxEntry& a, const OutboxEntry& b) { return a.seq < b.seq; });
    m_entries = std::move(entries);
    render();
    emit reloaded();
}

QCoro::Task<void> RejectedChangesDialog::dismiss(std::int64_t seq) {
    QPointer<RejectedChangesDialog> self(this);
    OfflineFirstApi& api = m_api;
    co_await api.database().dismiss(seq);
    co_await api.sync().refreshCounts();
    if (self)
        co_await reload();
}

void RejectedChangesDialog::render() {
    while (QLayoutItem* item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_entries.empty()) {
        auto* none = ui::label(QStringLiteral("Nothing to review."), "body-muted");
        none->setObjectName(QStringLiteral("rejected-none"));
        m_list->addWidget(none);
    }
    for (const OutboxEntry& entry : m_entries) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("rejected-entry-%1").arg(entry.seq));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 6, 0, 6);
        auto* texts = new QVBoxLayout;
        QString title = QString::fromStdString(entry.command);
        if (entry.localRef && !entry.localRef->empty())
            title += QStringLiteral(" · ") + QString::fromStdString(*entry.localRef);
        texts->addWidget(ui::label(title, "title"));
        auto* subtitle =
            ui::label(QString::fromStdString(entry.lastError.value_or("")) +
                          QStringLiteral("\nRecorded ") + QString::fromStdString(entry.recordedAt),
                      "body-muted");
        subtitle->setWordWrap(true);
        texts->addWidget(subtitle);
        rowLayout->addLayout(texts, 1);
        auto* dismissButton = ui::button(QStringLiteral("Dismiss"), "text",
                                         QStringLiteral("rejected-dismiss-%1").arg(entry.seq));
        const std::int64_t seq = entry.seq;
        connect(dismissButton, &QPushButton::clicked, this, [this, seq] { dismiss(seq); });
        rowLayout->addWidget(dismissButton, 0, Qt::AlignVCenter);
        m_list->addWidget(row);
    }
    m_list->addStretch();
}

} // namespace brovana
