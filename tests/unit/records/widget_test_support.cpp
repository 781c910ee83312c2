/*
 * Gives widget tests a PNG picture of a widget, written when an environment variable names a
 * folder, and a list of demo orders whose values follow from the index alone, so equal counts give
 * equal orders.
 */
#include "widget_test_support.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <array>

namespace brovana::test {

void saveScreenshot(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("BROVANA_TEST_OUTPUT");
    // An unset variable reads as empty, so an ordinary run stops here and writes nothing.
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Let pending layout requests settle so the picture shows the finished layout.
    // Each level of nested layouts posts its own request, so settle a few rounds.
    for (int round = 0; round < 5; ++round)
        QApplication::processEvents();
    widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

Json sampleOrders(int count) {
    // Customers and statuses both have five entries and so move in step, while payments repeat
    // after three; the combinations start again after 15 orders.
    constexpr std::array customers{"Asha Menon", "Ravi Kumar", "Table 4", "Priya Shah",
                                   "Walk-in guest"};
    constexpr std::array statuses{"New", "Preparing", "Ready", "Served", "Paid"};
    constexpr std::array payments{"Due", "Part paid", "Paid"};
    Json orders = Json::array();
    // A count of zero or less skips the loop and gives an empty array.
    for (int i = 0; i < count; ++i) {
        Json order = {
            {"id", "ord-" + std::to_string(1001 + i)},
            {"invoiceId", "INV-" + std::to_string(2401 + i)},
            {"customerName", customers[std::size_t(i) % customers.size()]},
            {"status", statuses[std::size_t(i) % statuses.size()]},
            {"payment", payments[std::size_t(i) % payments.size()]},
            {"total", 180.0 + 37.5 * i},
            {"createdAt", "2025-03-0" + std::to_string(1 + i % 9) + "T12:30:00Z"},
            {"lines", Json::array({{{"name", "Masala dosa"}, {"quantity", 2}}})},
        };
        // Orders 1, 5, 9 and so on carry the flag; the others lack the member altogether.
        if (i % 4 == 1)
            order["isModified"] = true;
        orders.push_back(std::move(order));
    }
    return orders;
}

} // namespace brovana::test
