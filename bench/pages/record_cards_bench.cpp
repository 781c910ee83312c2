// The Orders list of a 10,000-order outlet in a narrow window, where records show as cards: the
// time from handing the rows over until the first cards are painted, the card widgets that exist
// then and the program's peak resident memory. cards/set_rows hands the rows to the cards alone;
// records/orders-narrow opens the whole Orders page (rows, toolbar, cards). Run one at a time
// (--benchmark_filter=...) for a peak memory of its own.
#include "core/money.h"
#include "core/records.h"
#include "model/native_page.h"
#include "order_records.h"
#include "owner_workspace.h"
#include "platform/background_threads.h"
#include "records/record_cards.h"
#include "records/record_columns.h"
#include "records/records_view.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <string>

using namespace brovana;

namespace {

constexpr int orderCount = 10'000;

const MoneyFormat rupees = [](const Json& v) { return formatMoney("INR", number(v)); };

// A 400 × 800 window whose body scrolls, as the workspace screen's narrow layout.
struct NarrowWindow {
    QWidget window;
    QWidget* body = new QWidget;
    QVBoxLayout* bodyLayout = new QVBoxLayout(body);

    NarrowWindow() {
        ui::applyTheme(&window);
        window.setProperty("surface", QStringLiteral("page"));
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setWidget(body);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
        window.resize(400, 800);
        window.show();
    }
};

// Shows what was added, lays it out and paints the window, as the event loop would.
void paint(QWidget& window) {
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
    window.repaint();
}

double peakResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::stod(line.substr(6)) / 1024;
    return 0;
}

void countCards(benchmark::State& state, const QWidget& root, std::size_t rows) {
    state.counters["rows"] = double(rows);
    state.counters["cards"] = double(root.findChildren<RecordCard*>().size());
    state.counters["peak_rss_mb"] = peakResidentMb();
}

void cardsSetRows(benchmark::State& state) {
    NarrowWindow narrow;
    auto* cards = new RecordCards(rupees);
    narrow.bodyLayout->addWidget(cards);
    narrow.bodyLayout->addStretch();
    const auto rows =
        std::make_shared<const RowList>(RowList::owning(bench::orderRecords(orderCount)));
    const std::vector<std::string> columns = chooseColumns("orders", *rows);
    paint(narrow.window);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        cards->setRows(rows, columns);
        paint(narrow.window);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        countCards(state, narrow.window, rows->size());
        cards->setRows(nullptr, {});
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A signed-in owner on the Orders page, whose page data is the orders as they are.
struct OrdersWorkspace : bench::OwnerWorkspace {
    OrdersWorkspace() {
        NativePage page;
        page.id = "orders";
        page.title = "Orders";
        page.collection = "orders";
        page.kind = "orders";
        // Not an outlet page: its page data is the answer as it is.
        page.source = "";
        open(page, std::make_shared<const Json>(Json{{"orders", bench::orderRecords(orderCount)}}));
    }
};

void ordersPageNarrow(benchmark::State& state) {
    OrdersWorkspace orders;
    NarrowWindow narrow;
    paint(narrow.window);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto* view = new RecordsView(orders.workspace, false);
        narrow.bodyLayout->addWidget(view);
        paint(narrow.window);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        countCards(state, narrow.window, view->rows().size());
        delete view;
        backgroundPool().waitForDone();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("cards/set_rows", cardsSetRows)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("records/orders-narrow", ordersPageNarrow)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
