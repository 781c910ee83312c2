/*
 * Shows two connection cards built by the same code and told apart by their key. The constructor
 * sets the keys, buildCard creates the widgets and stores their pointers in the card's record, and
 * render() then updates those widgets on each changed signal of the workspace. Button clicks start
 * controller coroutines; the page itself changes no data and sees the outcome only through the
 * workspace.
 */
#include "pages/connections_page.h"

#include "pages/connections_controller.h"
#include "records/forms/record_dialog.h"
#include "records/record_details.h"
#include "ui/card.h"
#include "ui/controls.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brovana {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

ConnectionsPage::ConnectionsPage(NativeWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_controller(new ConnectionsController(workspace, formOpener(this), this)) {
    setObjectName(QStringLiteral("connections-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // The keys must be set before buildCard runs, which derives object names, the icon, the click
    // handlers and the extra account button from them.
    m_cards[0].key = "ai";
    m_cards[1].key = "gtm";
    layout->addWidget(buildCard(m_cards[0], QStringLiteral("Your AI connection")));
    layout->addWidget(buildCard(m_cards[1], QStringLiteral("Your LinkedIn connection")));
    connect(&m_workspace, &NativeWorkspace::changed, this, &ConnectionsPage::render);
    // Has to come after both buildCard calls, because the widget pointers it uses have no value
    // until then.
    render();
}

QWidget* ConnectionsPage::buildCard(ConnectionCard& card, const QString& heading) {
    const QString prefix = qs("connection-" + card.key);
    auto* frame = new ui::Card(nullptr, 20);
    frame->setObjectName(prefix);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(ui::iconTile(card.key == "ai" ? "spark" : "link", 20));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(ui::label(heading, "title"));
    // Empty for now; render() writes the text once it knows whether the connection is configured.
    card.status = ui::label({}, "body-muted");
    card.status->setObjectName(prefix + QStringLiteral("-status"));
    texts->addWidget(card.status);
    top->addLayout(texts, 1);
    frame->body()->addLayout(top);

    // A layout of its own, so that render() can empty and refill the details without touching the
    // heading or the buttons.
    card.details = new QVBoxLayout;
    card.details->setContentsMargins(0, 4, 0, 4);
    frame->body()->addLayout(card.details);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    const QColor onPrimary = ui::ColorScheme::brovana().onPrimary;
    // Qt reads a single "&" in a button's text as a shortcut marker, so a label containing one
    // goes through ui::buttonText.
    card.save =
        ui::button(ui::buttonText("Verify & save"), "filled", prefix + QStringLiteral("-save"));
    card.save->setIcon(ui::icon("check", onPrimary));
    buttons->addWidget(card.save);
    card.disconnect = ui::button(QStringLiteral("Disconnect"), "outlined",
                                 prefix + QStringLiteral("-disconnect"));
    buttons->addWidget(card.disconnect);
    // Each handler keeps its own copy of the key and so depends on neither the card reference nor
    // its place in the array.
    const std::string key = card.key;
    connect(card.save, &QPushButton::clicked, this,
            [this, key] { QCoro::connect(m_controller->verify(key), this, [] {}); });
    connect(card.disconnect, &QPushButton::clicked, this,
            [this, key] { QCoro::connect(m_controller->disconnect(key), this, [] {}); });
    // Only this card gets the button; on the other one `accounts` stays null, which render()
    // checks.
    if (card.key == "gtm") {
        card.accounts = ui::button(QStringLiteral("Choose account"), "outlined",
                                   QStringLiteral("connection-gtm-accounts"));
        buttons->addWidget(card.accounts);
        connect(card.accounts, &QPushButton::clicked, this,
                [this] { QCoro::connect(m_controller->chooseAccount(), this, [] {}); });
    }
    // Takes up the spare width, so the buttons stay together on the left.
    buttons->addStretch();
    frame->body()->addLayout(buttons);
    return frame;
}

void ConnectionsPage::render() {
    const bool busy = m_workspace.busy();
    for (ConnectionCard& card : m_cards) {
        const Json connection = connectionOf(m_workspace.pageData(), card.key);
        const bool configured = isConfigured(connection);
        card.status->setText(configured ? QStringLiteral("Connected")
                                        : QStringLiteral("No personal connection saved"));
        // The details are rebuilt only when the connection differs from the one shown. The changed
        // signal also covers other news, such as the busy state, and rebuilding each time would
        // throw away widgets for nothing. `built` forces the first pass, whatever the empty
        // `shown` compares to.
        if (!card.built || connection != card.shown) {
            card.built = true;
            card.shown = connection;
            // takeAt hands the item over to the caller, and a layout item doesn't own its widget,
            // so both have to be deleted.
            while (QLayoutItem* item = card.details->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            card.details->addWidget(new RecordDetails(connection));
        }
        // Saving stays available on a configured connection, where it replaces the stored
        // settings; disconnecting and choosing an account appear only once there is a connection
        // to act on.
        card.save->setEnabled(!busy);
        card.disconnect->setVisible(configured);
        card.disconnect->setEnabled(!busy);
        if (card.accounts) {
            card.accounts->setVisible(configured);
            card.accounts->setEnabled(!busy);
        }
    }
}

} // namespace brovana
