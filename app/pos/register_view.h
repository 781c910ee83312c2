#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace brovana {

class MenuGrid;
class MenuGridModel;
class NativeRegister;
class OrderPanel;
class RegisterDialogs;
namespace ui {
class FlowLayout;
}

// The register on screen. On a window wider than 840 the menu (search, category chips, dish
// grid) and the order panel stand side by side, the panel 340 wide and 20 apart, when there are
// 850 pixels for them, else the panel follows below; on a narrower window a "Menu" / "Current
// order (n)" switch shows one of them. "/" or typing goes to the dish search, Enter there adds
// the only dish found, Down moves into the grid, Ctrl+Enter reviews the total.
class RegisterView final : public QWidget {
    Q_OBJECT
public:
    enum class Arrangement { SideBySide, Stacked, Panes };
    // The narrowest register that shows the menu and the order panel side by side.
    static constexpr int sideBySideWidth = 850;

    // The view's dialogs become the register's prompts while it lives.
    explicit RegisterView(NativeRegister& pos, QWidget* parent = nullptr);
    ~RegisterView() override;

    NativeRegister& controller() const { return m_register; }
    MenuGrid* grid() const { return m_grid; }
    MenuGridModel* model() const { return m_model; }
    OrderPanel* orderPanel() const { return m_orderPanel; }
    QLineEdit* search() const { return m_search; }
    Arrangement arrangement() const { return m_arrangement; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildMenuPane();
    QWidget* buildPaneSwitch();
    void renderChips();
    void renderMenu();
    void renderOrder();
    void arrange();
    void focusSearch(const QString& typed);

    NativeRegister& m_register;
    std::unique_ptr<RegisterDialogs> m_dialogs;
    Arrangement m_arrangement = Arrangement::SideBySide;
    bool m_arranged = false;
    QWidget* m_paneSwitch;
    QToolButton* m_menuPaneButton;
    QToolButton* m_orderPaneButton;
    QBoxLayout* m_body;
    QWidget* m_menuPane;
    QLineEdit* m_search;
    QWidget* m_chips;
    ui::FlowLayout* m_chipsLayout;
    std::vector<std::string> m_chipCategories;
    MenuGridModel* m_model;
    MenuGrid* m_grid;
    QLabel* m_noDishes;
    OrderPanel* m_orderPanel;
};

} // namespace brovana
