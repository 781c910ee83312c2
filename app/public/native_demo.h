#pragma once

#include "core/json.h"

#include <QObject>
#include <QString>
#include <array>
#include <string>

namespace brovana {

class NativeRegister;

// The demo without widgets: a fixed sample restaurant, the register running on it with a local
// price calculation, the orders placed (kept in memory only, newest first) and their kitchen
// statuses. Nothing is sent anywhere and nothing is stored.
class NativeDemo final : public QObject {
    Q_OBJECT
public:
    static constexpr std::array<const char*, 4> tabNames = {"Home", "POS", "Orders", "Kitchen"};

    explicit NativeDemo(QObject* parent = nullptr);
    ~NativeDemo() override;

    // The sample catalogue: four dishes, two dining options and two payment types.
    static Json sampleCatalog();
    // The local quote of a draft: items, subtotal, discountAmount and total.
    static Json quote(const Json& draft);
    // "₹120.00"
    static std::string money(const Json& amount);
    // The status after `status`: New, Preparing, Ready, Completed; any other stays.
    static std::string nextStatus(const std::string& status);
    // The label of the Kitchen tab's button for an order in `status`.
    static QString advanceLabel(const std::string& status);

    // Prices the draft, numbers the order "DEMO-" + (orders held + 1) and puts it first.
    Json submit(const Json& draft, const Json& payments);
    // Moves the order with this id to its next status.
    void advance(const std::string& orderId);

    NativeRegister& pos() const { return *m_register; }
    const Json& orders() const { return m_orders; }
    int tab() const { return m_tab; }
    void setTab(int tab);
    // "Demo · Home"
    QString title() const;

signals:
    void changed();

private:
    Json m_orders;
    int m_tab = 0;
    NativeRegister* m_register;
};

} // namespace brovana
