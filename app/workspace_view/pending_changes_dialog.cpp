#include "workspace_view/pending_changes_dialog.h"

#include "core/api_exception.h"
#include "core/records.h"
#include "core/time.h"
#include "ui/controls.h"
#include "workspace/native_workspace.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace brovana {

namespace {

constexpr int contentWidth = 500;
// Longer lists scroll.
constexpr int maxListHeight = 360;

} // namespace

PendingChangesDialog::PendingChangesDialog(NativeWorkspace& workspace,
                                           std::vector<QueuedMutation> entries, QWidget* parent)
    : QDialog(parent)
    , m_workspace(workspace)
    , m_scroll(new QScrollArea)
    , m_retry(ui::button(QStringLiteral("Retry sync"), "filled", QStringLiteral("pending-retry"))) {
    setObjectName(QStringLiteral("pending-changes-dialog"));
    setWindowTitle(QStringLiteral("Pending changes"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(ui::label(windowTitle(), "headline"));

    auto* list = new QVBoxLayout;
    list->setContentsMargins(0, 8, 0, 8);
    for (std::size_t i = 0; i < entries.size(); ++i)
        list->addWidget(entryRow(entries[i], static_cast<int>(i)));
    list->addStretch();
    auto* content = new QWidget;
    content->setFixedWidth(contentWidth);
    content->setLayout(list);
    auto* scroll = m_scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    scroll->setMinimumWidth(contentWidth + 20);
    layout->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox;
    auto* close = ui::button(QStringLiteral("Close"), "text", QStringLiteral("pending-close"));
    buttons->addButton(close, QDialogButtonBox::RejectRole);
    buttons->addButton(m_retry, QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        NativeWorkspace& workspace = m_workspace;
        accept();
        workspace.recoverChanges();
    });
    connect(&m_workspace, &NativeWorkspace::changed, this, &PendingChangesDialog::updateRetry);
    updateRetry();
}

QString PendingChangesDialog::subtitleOf(const QueuedMutation& entry) {
    return QString::fromStdString(entry.status + " · " + localDateTimeMicros(entry.createdAt) +
                                  " · " + std::to_string(entry.retryCount) + " retries");
}

QWidget* PendingChangesDialog::entryRow(const QueuedMutation& entry, int index) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("pending-entry-%1").arg(index));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 6, 0, 6);
    auto* texts = new QVBoxLayout;
    const std::string command = label(entry.body.value("command", Json()));
    texts->addWidget(ui::label(QString::fromStdString(humanize(command)), "title"));
    texts->addWidget(ui::label(subtitleOf(entry), "body-muted"));
    rowLayout->addLayout(texts, 1);
    if (entry.status == mutation_status::rejected) {
        auto* review = ui::button(QStringLiteral("Review"), "text",
                                  QStringLiteral("pending-review-%1").arg(index));
        const std::string signature = entry.signature;
        connect(review, &QPushButton::clicked, this,
                [this, signature] { confirmAcknowledge(signature); });
        rowLayout->addWidget(review, 0, Qt::AlignVCenter);
    }
    return row;
}

void PendingChangesDialog::confirmAcknowledge(const std::string& signature) {
    auto* confirm = new QMessageBox(this);
    confirm->setObjectName(QStringLiteral("acknowledge-confirm"));
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    confirm->setWindowTitle(QStringLiteral("Acknowledge rejected change?"));
    confirm->setText(QStringLiteral("Acknowledge rejected change?"));
    confirm->setInformativeText(QStringLiteral(
        "The server rejected this change. Its saved record will remain for audit and will not be "
        "replayed. Check the current order, payment or stock before entering a replacement."));
    auto* cancel = confirm->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("acknowledge-cancel"));
    auto* accept = confirm->addButton(QStringLiteral("Acknowledge"), QMessageBox::AcceptRole);
    accept->setObjectName(QStringLiteral("acknowledge-accept"));
    connect(accept, &QPushButton::clicked, this, [this, signature] { acknowledge(signature); });
    confirm->open();
}

QCoro::Task<void> PendingChangesDialog::acknowledge(std::string signature) {
    QPointer<PendingChangesDialog> self(this);
    QPointer<NativeWorkspace> workspace(&m_workspace);
    try {
        co_await workspace->acknowledgeRejection(std::move(signature));
    } catch (const ApiException& failure) {
        if (workspace)
            workspace->notify(QString::fromStdString(failure.message()));
    }
    if (self)
        accept();
}

void PendingChangesDialog::showEvent(QShowEvent* event) {
    // The list's height is known once its labels carry their themed fonts.
    m_scroll->setMinimumHeight(std::min(m_scroll->widget()->sizeHint().height(), maxListHeight));
    adjustSize();
    QDialog::showEvent(event);
}

void PendingChangesDialog::updateRetry() {
    m_retry->setEnabled(!m_workspace.offlineCopy() && !m_workspace.busy());
}

} // namespace brovana
