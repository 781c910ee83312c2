#pragma once

#include "pos/native_customer_menu.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace brovana {

class OfflineFirstApi;
class RegisterView;
namespace ui {
class ScreenBar;
}

// The guest table menu on screen: the title bar with the restaurant's name, then before the first
// load a progress indicator (or the failure with "Retry"); with a menu, the address, the receipt
// of the last order, the service buttons and "Refresh status", then the register in guest mode.
// Loads the menu once when first shown.
class CustomerMenuView final : public QWidget, public CustomerMenuPrompts {
    Q_OBJECT
public:
    // `openForm` opens the forms of the service buttons (over this view's window when empty).
    explicit CustomerMenuView(NativeCustomerMenu& menu, OpenForm openForm = {},
                              QWidget* parent = nullptr);
    ~CustomerMenuView() override;

    // A guest menu screen over the application's API with its own change sender (no owner),
    // holding its controller.
    static CustomerMenuView* create(OfflineFirstApi& api, CustomerMenuEntry entry,
                                    OpenForm openForm = {});

    NativeCustomerMenu& controller() const { return m_menu; }
    RegisterView* registerView() const { return m_register; }

    QCoro::Task<std::optional<Json>> editRecord(RecordFormRequest request) override;
    void showRecord(QString title, Json record) override;

signals:
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void renderHeader();
    QWidget* loadingState();
    QWidget* receiptCard(const Json& receipt);
    void showReceiptDetails();

    NativeCustomerMenu& m_menu;
    OpenForm m_openForm;
    ui::ScreenBar* m_bar;
    QVBoxLayout* m_body;
    QWidget* m_state = nullptr;
    QWidget* m_header = nullptr;
    RegisterView* m_register = nullptr;
    QPointer<QWidget> m_receiptDetails;
    QPushButton* m_receiptToggle = nullptr;
    std::optional<bool> m_receiptOpen;
    std::string m_headerKey;
    bool m_loaded = false;
};

} // namespace brovana
