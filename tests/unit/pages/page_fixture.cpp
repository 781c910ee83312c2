/*
 * Builds the workspace and window that the page tests share, and the sample outlet that many of
 * them read. The workspace gets memory-backed stores, a fake clock and temporary folders, and its
 * page data is handed over by the test through acceptAnswer. A view is then put into the themed
 * window with show, and screenshot can save what the window looks like.
 */
#include "page_fixture.h"

#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

namespace brovana::test {

// The workspace refers to the members declared before it, so their order in the class matters. The
// window is declared last and destroyed first, which takes the views in it down before the
// workspace they were given.
PageFixture::PageFixture()
    : api(preferences, secureStorage, clock, "http://127.0.0.1:9")
    , workspace(WorkspaceServices{.api = api,
                                  .session = std::make_shared<Json>(
                                      Json{{"user", {{"id", "u1"}, {"role", "restaurant_admin"}}}}),
                                  .preferences = preferences,
                                  .clock = clock,
                                  .configuration = [] { return Json::object(); },
                                  .folders = &folders}) {
    ui::applyTheme(&window);
    window.setProperty("surface", QStringLiteral("page"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(14, 18, 14, 24);
    // Views are inserted above this stretch, which takes the height they leave over.
    layout->addStretch();
    // Like the workspace's scrolling body: a wide page does not hold the window wide.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
}

void PageFixture::setPageData(const Json& data) {
    workspace.acceptAnswer(data);
}

void PageFixture::show(QWidget* view, QSize size) {
    // Inserting the view makes the window its parent and owner. An earlier view stays below the
    // new one unless the test deletes it first.
    static_cast<QVBoxLayout*>(window.layout())->insertWidget(0, view);
    view->show();
    window.resize(size);
    window.show();
}

void PageFixture::screenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("BROVANA_TEST_OUTPUT");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Lets pending layout and paint events run, so the picture shows the final arrangement.
    for (int round = 0; round < 5; ++round)
        QApplication::processEvents();
    window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

bool waitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 10000);
}

Json marchOutlet() {
    // The payment text follows from the amounts: o4 with 20 paid of 45.25 is Due. The single item
    // is two at half the total, so the lines add up to the order.
    const auto order = [](const char* id, const char* createdAt, const char* type,
                          const char* status, double total, double paid) {
        return Json{
            {"id", id},
            {"invoiceId", std::string("INV-") + id},
            {"createdAt", createdAt},
            {"customerName", "Guest " + std::string(id)},
            {"type", type},
            {"status", status},
            {"payment", paid >= total ? "Paid" : "Due"},
            {"subtotal", total},
            {"discountAmount", 0},
            {"taxAmount", 0},
            {"total", total},
            {"paidAmount", paid},
            {"items",
             {{{"name", "Masala dosa"}, {"qty", 2}, {"price", total / 2}, {"category", "Mains"}}}}};
    };
    // Expected figures in the page tests are worked out from these rows, so a change to an amount,
    // date, type or status here changes them too.
    return {
        {"settings", {{"name", "Dosa Corner"}, {"currency", "INR"}}},
        {"orders",
         {order("o1", "2025-03-01T12:00:00Z", "Dine-in", "Completed", 120, 120),
          order("o2", "2025-03-01T13:00:00Z", "Takeaway", "Completed", 80.5, 80.5),
          order("o3", "2025-03-02T12:00:00Z", "Dine-in", "Cancelled", 300, 0),
          order("o4", "2025-03-03T12:00:00Z", "Delivery", "Ready", 45.25, 20),
          order("o5", "2025-03-03T14:00:00Z", "Dine-in", "Voided", 99, 0),
          order("o6", "2025-03-04T12:00:00Z", "Takeaway", "Completed", 60, 60)}},
        {"payments",
         {{{"orderId", "o1"},
           {"kind", "Cash"},
           {"methodName", "Cash"},
           {"amount", 120},
           {"at", "2025-03-01T12:05:00Z"}}}},
        {"refunds", {{{"amount", 15.5}, {"method", "Cash"}, {"at", "2025-03-04T13:00:00Z"}}}},
        {"inventory",
         {{{"id", "rice"}, {"name", "Rice"}, {"quantity", 12}, {"minimum", 5}, {"cost", 2.5}}}},
    };
}

} // namespace brovana::test
