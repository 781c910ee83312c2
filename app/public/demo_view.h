#pragma once

#include "core/json.h"

#include <QWidget>
#include <array>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace brovana {

class NativeDemo;
class RegisterView;

// The demo on screen: the title "Demo · " + tab with a close button, the tab's page, and the
// bottom navigation "Home", "POS", "Orders", "Kitchen". Each page keeps its state while hidden.
class DemoView final : public QWidget {
    Q_OBJECT
public:
    explicit DemoView(NativeDemo& demo, QWidget* parent = nullptr);

    RegisterView* registerView() const { return m_register; }

signals:
    void closeRequested();

private:
    QWidget* buildHome();
    QWidget* scrollingPage(const QString& name, QVBoxLayout*& column);
    QWidget* orderCard(const Json& order, bool kitchen);
    void render();
    void fillCards(QVBoxLayout* column, bool kitchen, int limit);

    NativeDemo& m_demo;
    QLabel* m_title;
    QStackedWidget* m_pages;
    std::array<QToolButton*, 4> m_tabs{};
    QLabel* m_count = nullptr;
    QVBoxLayout* m_homeCards = nullptr;
    QVBoxLayout* m_orderCards = nullptr;
    QVBoxLayout* m_kitchenCards = nullptr;
    RegisterView* m_register = nullptr;
};

} // namespace brovana
