#include "public/native_demo.h"

#include "core/money.h"
#include "core/records.h"
#include "pos/live_display.h"
#include "pos/native_register.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <algorithm>

namespace brovana {

namespace {

QCoro::Task<Json> localQuote(Json draft) {
    co_return NativeDemo::quote(draft);
}

QCoro::Task<Json> localSubmit(QPointer<NativeDemo> demo, Json draft, Json payments) {
    if (!demo)
        co_return Json::object();
    co_return demo->submit(draft, payments);
}

} // namespace

NativeDemo::NativeDemo(QObject* parent)
    : QObject(parent)
    , m_orders(Json::array({{{"orderId", "DEMO-1"},
                             {"status", "New"},
                             {"payment", "Paid"},
                             {"total", 120},
                             {"items", {{{"name", "Masala chai"}, {"qty", 2}}}}}})) {
    RegisterHost host;
    host.sources = [] { return sampleCatalog(); };
    host.onQuote = [](Json draft) { return localQuote(std::move(draft)); };
    host.onPlace = [demo = QPointer<NativeDemo>(this)](Json draft, double, Json payments) {
        return localSubmit(demo, std::move(draft), std::move(payments));
    };
    host.money = &NativeDemo::money;
    m_register = new NativeRegister(sampleCatalog(), std::move(host), this);
}

NativeDemo::~NativeDemo() = default;

Json NativeDemo::sampleCatalog() {
    return {{"menu",
             {{{"id", "chai"},
               {"name", "Masala chai"},
               {"category", "Drinks"},
               {"price", 60},
               {"emoji", "\u2615"}},
              {{"id", "dosa"},
               {"name", "Masala dosa"},
               {"category", "Mains"},
               {"price", 180},
               {"emoji", "\U0001F37D\uFE0F"}},
              {{"id", "paneer"},
               {"name", "Paneer wrap"},
               {"category", "Mains"},
               {"price", 210},
               {"emoji", "\U0001F32F"}},
              {{"id", "lassi"},
               {"name", "Mango lassi"},
               {"category", "Drinks"},
               {"price", 100},
               {"emoji", "\U0001F96D"}}}},
            {"diningOptions",
             {{{"name", "Takeaway"}, {"enabled", true}, {"isDefault", true}},
              {{"name", "Walk-in"}, {"enabled", true}}}},
            {"paymentTypes",
             {{{"id", "cash"}, {"name", "Cash"}, {"enabled", true}},
              {{"id", "card"}, {"name", "Card"}, {"enabled", true}}}}};
}

Json NativeDemo::quote(const Json& draft) {
    const Json menu = sampleCatalog()["menu"];
    Json items = Json::array();
    double subtotal = 0;
    for (const Json& line : records(atPath(draft, "items"))) {
        const std::string id = label(atPath(line, "productId"));
        const auto dish = std::ranges::find_if(
            menu, [&id](const Json& entry) { return label(entry["id"]) == id; });
        const double qty = number(atPath(line, "qty"));
        const double total = dish == menu.end() ? 0 : number((*dish)["price"]) * qty;
        items.push_back({{"name", dish == menu.end() ? std::string() : label((*dish)["name"])},
                         {"qty", atPath(line, "qty")},
                         {"total", total}});
        subtotal += total;
    }
    double discount = number(atPath(draft, "discount"));
    if (label(atPath(draft, "discountType")) != "fixed")
        discount = subtotal * discount / 100;
    const double discountAmount = std::clamp(discount, 0.0, std::max(subtotal, 0.0));
    return {{"items", items},
            {"subtotal", subtotal},
            {"discountAmount", discountAmount},
            {"total", subtotal - discountAmount}};
}

std::string NativeDemo::money(const Json& amount) {
    return "\u20B9" + formatAmount(number(amount));
}

std::string NativeDemo::nextStatus(const std::string& status) {
    return LiveNativeDisplay::nextKitchenStatus(status).value_or(status);
}

QString NativeDemo::advanceLabel(const std::string& status) {
    if (status == "New")
        return QStringLiteral("Start preparing");
    if (status == "Preparing")
        return QStringLiteral("Mark ready");
    return QStringLiteral("Complete order");
}

Json NativeDemo::submit(const Json& draft, const Json& payments) {
    Json order = quote(draft);
    order["orderId"] = "DEMO-" + std::to_string(m_orders.size() + 1);
    order["status"] = "New";
    order["payment"] = payments.is_array() && !payments.empty() ? "Paid" : "Unpaid";
    m_orders.insert(m_orders.begin(), order);
    emit changed();
    return order;
}

void NativeDemo::advance(const std::string& orderId) {
    for (Json& order : m_orders)
        if (label(order["orderId"]) == orderId) {
            order["status"] = nextStatus(label(order["status"]));
            emit changed();
            return;
        }
}

void NativeDemo::setTab(int tab) {
    if (tab < 0 || tab >= static_cast<int>(tabNames.size()) || tab == m_tab)
        return;
    m_tab = tab;
    emit changed();
}

QString NativeDemo::title() const {
    return QStringLiteral("Demo · ") + QString::fromUtf8(tabNames[static_cast<std::size_t>(m_tab)]);
}

} // namespace brovana
