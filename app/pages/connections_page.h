#pragma once

#include "core/json.h"

#include <QWidget>
#include <array>
#include <string>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace brovana {

class ConnectionsController;
class NativeWorkspace;

// The connections page: a card for the personal AI provider and one for LinkedIn, each with its
// state, the details of the connection and its buttons. Follows the workspace's page data.
// Object names per card `key` ("ai", "gtm"): "connection-<key>", "connection-<key>-status",
// "connection-<key>-save", "connection-<key>-disconnect" and "connection-gtm-accounts".
class ConnectionsPage final : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionsPage(NativeWorkspace& workspace, QWidget* parent = nullptr);

    ConnectionsController& controller() const { return *m_controller; }

private:
    struct ConnectionCard {
        std::string key;
        Json shown;
        bool built = false;
        QLabel* status;
        QVBoxLayout* details;
        QPushButton* save;
        QPushButton* disconnect;
        QPushButton* accounts = nullptr;
    };

    QWidget* buildCard(ConnectionCard& card, const QString& heading);
    void render();

    NativeWorkspace& m_workspace;
    ConnectionsController* m_controller;
    std::array<ConnectionCard, 2> m_cards;
};

} // namespace brovana
