#pragma once

#include "core/json.h"
#include "pos/register_menu.h"
#include "pos/register_order.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brovana {

class RegisterPrompts;

// What the screen that hosts a register gives it besides the catalogue: the lookup sources of
// its forms, the operation that prices a draft, the one that places it (answering the result,
// read for "orderId"), the one that opens "Split bill" for a placed order (none where bills are
// not split), the money format, guest mode and the order details to start with.
struct RegisterHost {
    std::function<Json()> sources;
    std::function<QCoro::Task<Json>(Json draft)> onQuote;
    std::function<QCoro::Task<Json>(Json draft, double expectedTotal, Json payments)> onPlace;
    std::function<void(const std::string& orderId)> onSplit;
    MoneyFormat money;
    // Prints the bill of a placed order; none: the register offers no bill.
    std::function<QCoro::Task<void>(std::string orderId)> onPrintBill = {};
    bool guestMode = false;
    Json initialDetails = Json::object();
};

// The order-taking screen without widgets: the dish grid filtered by category and search, the
// cart (lines are never merged), the order details, the quote of the current cart and details,
// and placing the order with or without a payment. Its dialogs come from the prompts the view
// sets; while busy (pricing or placing) nothing that changes the order runs.
class NativeRegister final : public QObject {
    Q_OBJECT
public:
    enum class Pane { Menu, Order };

    NativeRegister(const Json& catalog, RegisterHost host, QObject* parent = nullptr);
    ~NativeRegister() override;

    // Reads the collections the register shows (menu, combos, diningOptions, settings); the
    // cart, details and quote stay. Unchanged collections are not read again.
    void setCatalog(const Json& catalog);
    void setPrompts(RegisterPrompts* prompts) { m_prompts = prompts; }
    RegisterPrompts* prompts() const { return m_prompts; }

    // Menu.
    const Json& menu() const { return m_menu; }
    const std::vector<int>& shown() const { return m_shown; }
    const std::vector<std::string>& categories() const { return m_index.categories(); }
    const QString& search() const { return m_search; }
    const std::string& category() const { return m_category; }
    void setSearch(const QString& text);
    // "" is "All categories".
    void setCategory(const std::string& category);
    // The name of the first menu entry with this id, or "".
    std::string nameOf(const std::string& id) const;

    // Adds the menu entry at this position of the menu, through the item sheet when it needs
    // one. Ignored while busy.
    QCoro::Task<void> add(int menuPosition);
    void increase(const std::string& lineId);
    void reduce(const std::string& lineId);
    // Opens "Order details"; true when they were submitted.
    QCoro::Task<bool> customerDetails();
    // Prices the order (asking for the details first when there is no order type).
    QCoro::Task<void> review();
    // Places the order, collecting a payment first when paid.
    QCoro::Task<void> place(bool paid);
    void switchPane(Pane pane);

    Json draft() const;
    const Json& lines() const { return m_lines; }
    const Json& details() const { return m_details; }
    const std::optional<Json>& quote() const { return m_quote; }
    // True when the quote is the terminal's own estimate (the server could not price it).
    bool quoteIsEstimate() const;
    const std::string& error() const { return m_error; }
    bool busy() const { return m_busy; }
    Pane pane() const { return m_pane; }
    bool guestMode() const { return m_host.guestMode; }
    std::string money(const Json& amount) const { return m_host.money(amount); }
    // The sum of all line quantities.
    double totalQuantity() const;
    // A line's dish name ("Item" when none matches) and its choices in words.
    std::string lineTitle(const Json& line) const;
    std::string lineSubtitle(const Json& line) const;
    // "Takeaway · Walk-in guest".
    std::string orderSummary() const;
    // The id of the order placed last, until the next line is added.
    const std::optional<std::string>& lastPlaced() const { return m_lastPlaced; }
    // True when the order placed last was sent with payment due and its bill can be split.
    bool canSplitLastPlaced() const;
    void splitLastPlaced();
    bool printsBills() const { return static_cast<bool>(m_host.onPrintBill); }
    // Prints the bill of the order placed last.
    QCoro::Task<void> printBill();

signals:
    // The dishes shown changed (catalogue, search or category).
    void menuChanged();
    // The cart, details, quote, busy flag, error or pane changed.
    void orderChanged();

private:
    std::string nextLineId();
    const Json* entryOf(const Json& line) const;
    Json formSources() const;
    void discardQuote();
    void refilter();

    RegisterHost m_host;
    RegisterPrompts* m_prompts = nullptr;
    Json m_menuSource = Json::array();
    Json m_combosSource = Json::array();
    Json m_menu = Json::array();
    MenuIndex m_index;
    Json m_diningOptions = Json::array();
    Json m_settings = Json::object();
    std::vector<int> m_shown;
    QString m_search;
    std::string m_category;
    Json m_lines = Json::array();
    Json m_details;
    std::optional<Json> m_quote;
    std::string m_error;
    bool m_busy = false;
    Pane m_pane = Pane::Menu;
    std::optional<std::string> m_lastPlaced;
    bool m_lastPlacedDue = false;
    long long m_lastLineId = 0;
};

} // namespace brovana
