// The register's figures: filtering a 2,000-dish menu per keystroke, adding a line to a 50-line
// cart, and reviewing and placing an offline order on outlets of 1,000 to 100,000 orders. Run from
// a Release build:
//   build-bench/bin/pos_bench
#include "core/money.h"
#include "core/records.h"
#include "offline/local_database.h"
#include "order_records.h"
#include "outlet_sizes.h"
#include "pos/menu_grid.h"
#include "pos/native_register.h"
#include "pos/order_panel.h"
#include "pos/register_prompts.h"
#include "pos/register_view.h"
#include "pos/workspace_register.h"
#include "sync/offline_first_api.h"
#include "temp_terminal.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"
#include "workspace/workspace_configuration.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QLayout>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <memory>

namespace brovana {
namespace {

// prefix followed by n.
std::string numbered(std::string prefix, int n) {
    prefix += std::to_string(n);
    return prefix;
}

// A menu of `dishes` plain dishes in 24 categories, with descriptions and emoji.
Json largeMenu(int dishes) {
    Json menu = Json::array();
    menu.get_ref<Json::array_t&>().reserve(static_cast<std::size_t>(dishes));
    for (int i = 0; i < dishes; ++i)
        menu.push_back({{"id", numbered("dish-", i)},
                        {"name", numbered("Paneer Tikka Masala ", i)},
                        {"category", numbered("Category ", i % 24)},
                        {"price", 120 + i % 300},
                        {"emoji", "🍛"},
                        {"description", "Cottage cheese in a spiced tomato gravy, with butter."},
                        {"available", i % 50 != 0}});
    return menu;
}

// Submits every form as it opens and answers every confirmation with yes.
class AcceptingPrompts final : public RegisterPrompts {
public:
    QCoro::Task<std::optional<Json>> editRecord(RecordFormRequest form) override {
        co_return form.initial;
    }
    QCoro::Task<bool> confirm(QString, QString, QString, QString) override { co_return true; }
    void notify(const QString&) override {}
};

QCoro::Task<Json> noQuote(Json) {
    co_return Json::object();
}
QCoro::Task<Json> noPlace(Json, double, Json) {
    co_return Json::object();
}

// A register over `catalog` shown in a themed 1280 × 800 window.
struct RegisterOnScreen {
    explicit RegisterOnScreen(const Json& catalog) {
        RegisterHost host;
        host.sources = [] { return Json::object(); };
        host.onQuote = [](Json draft) { return noQuote(std::move(draft)); };
        host.onPlace = [](Json draft, double total, Json payments) {
            return noPlace(std::move(draft), total, std::move(payments));
        };
        host.money = [](const Json& amount) { return formatMoney("INR", number(amount)); };
        pos = std::make_unique<NativeRegister>(catalog, std::move(host));
        window = std::make_unique<QWidget>();
        ui::applyTheme(window.get());
        auto* layout = new QVBoxLayout(window.get());
        view = new RegisterView(*pos);
        layout->addWidget(view);
        window->resize(1280, 800);
        window->show();
        QCoreApplication::processEvents();
    }
    std::unique_ptr<NativeRegister> pos;
    std::unique_ptr<QWidget> window;
    RegisterView* view;
};

// One keystroke in the dish search of a 2,000-dish menu: the filter, the reset of the grid's
// rows, their layout and the painting of the visible tiles. The search text cycles through a
// word typed and erased letter by letter.
void BM_FilterMenuPerKeystroke(benchmark::State& state) {
    RegisterOnScreen screen(Json{{"menu", largeMenu(2000)}});
    QLineEdit* search = screen.view->search();
    MenuGrid* grid = screen.view->grid();
    const QString word = QStringLiteral("masala 19");
    std::vector<QString> texts;
    for (int i = 0; i <= word.size(); ++i)
        texts.push_back(word.left(i));
    for (int i = word.size() - 1; i > 0; --i)
        texts.push_back(word.left(i));
    std::size_t next = 0;
    for (auto _ : state) {
        search->setText(texts[next++ % texts.size()]);
        grid->doItemsLayout();
        grid->viewport()->repaint();
    }
    state.counters["dishes"] = 2000;
}
BENCHMARK(BM_FilterMenuPerKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

// A tap on a plain dish with 50 lines in the cart: the line, the order panel's new row and the
// panel's layout. The line is taken away again untimed.
void BM_AddLineTo50LineCart(benchmark::State& state) {
    RegisterOnScreen screen(Json{{"menu", largeMenu(200)}});
    NativeRegister& pos = *screen.pos;
    for (int i = 0; i < 50; ++i)
        QCoro::waitFor(pos.add(1 + i % 40));
    QWidget* panel = screen.view->orderPanel();
    for (auto _ : state) {
        QCoro::waitFor(pos.add(1));
        panel->layout()->activate();
        state.PauseTiming();
        pos.reduce(label(pos.lines().back()["lineId"]));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    if (pos.lines().size() != 50)
        state.SkipWithError("the cart did not keep its 50 lines");
}
BENCHMARK(BM_AddLineTo50LineCart)->Unit(benchmark::kMicrosecond)->UseRealTime();

Json cashier() {
    return {{"id", "u1"},
            {"active", true},
            {"role", "cashier"},
            {"name", "Chitra Cashier"},
            {"email", "cashier@example.test"},
            {"permissions", {"pos", "orders"}}};
}

Json largeOutlet(int orders) {
    Json db = {{"revision", 7},
               {"settings",
                {{"name", "Main Street"},
                 {"currency", "INR"},
                 {"taxRegime", "India GST"},
                 {"taxRate", 5}}},
               {"menu", largeMenu(200)},
               {"paymentTypes", {{{"id", "cash"}, {"name", "Cash"}}}},
               {"orders", bench::orderRecords(orders)}};
    const Json outlets = {{{"id", "o1"}, {"name", "Main Street"}, {"status", "Active"}}};
    return {{"db", std::move(db)}, {"user", cashier()}, {"outlets", outlets}, {"outletId", "o1"}};
}

// The terminal of a signed-in cashier with the server gone, on the register of an outlet of
// `orders` orders stored on the computer.
struct OfflineTerminal {
    explicit OfflineTerminal(int orders)
        : terminal("http://127.0.0.1:9") { // nothing listens: every request fails
        OfflineFirstApi& api = *terminal.api;
        QCoro::waitFor(api.database().saveWorkspace("o1", largeOutlet(orders)));
        auto session = std::make_shared<Json>(
            Json{{"user", cashier()},
                 {"outlets", {{{"id", "o1"}, {"name", "Main Street"}, {"status", "Active"}}}},
                 {"expiresAt", 4102444800000}});
        workspace = std::make_unique<NativeWorkspace>(WorkspaceServices{
            api, session, terminal.preferences, terminal.clock,
            [] {
                return readWorkspaceConfiguration(QStringLiteral(":/assets/workspace_config.json"));
            },
            &api.mutationQueue(), &api.random(), nullptr, std::string("pos")});
        QCoro::waitFor(workspace->initialize());
        registers = std::make_unique<WorkspaceRegister>(*workspace);
    }
    ~OfflineTerminal() {
        registers.reset();
        workspace.reset();
    }

    // The register of the POS page, its forms submitted and its questions answered with yes;
    // none (the benchmark skipped) when the page did not open.
    NativeRegister* registerOnPos(benchmark::State& state) {
        if (!workspace->page() || workspace->page()->id != "pos") {
            state.SkipWithError("the POS page did not open");
            return nullptr;
        }
        NativeRegister& pos = registers->current();
        pos.setPrompts(&prompts);
        return &pos;
    }

    bench::TempTerminal terminal;
    std::unique_ptr<NativeWorkspace> workspace;
    std::unique_ptr<WorkspaceRegister> registers;
    AcceptingPrompts prompts;
};

// Reviews the order; false (the benchmark skipped) when it was not priced locally.
bool reviewedOffline(benchmark::State& state, NativeRegister& pos) {
    QCoro::waitFor(pos.review());
    if (!pos.quoteIsEstimate())
        state.SkipWithError(("no local estimate: " + pos.error()).c_str());
    return pos.quoteIsEstimate();
}

// Forty runs on each outlet size (BROVANA_BENCH_ORDERS), by the wall clock and all threads'
// processor time.
void onBusyOutlet(benchmark::internal::Benchmark* benchmark) {
    bench::forEachOutletSize(benchmark);
    benchmark->Unit(benchmark::kMillisecond)
        ->Iterations(40)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
}

// "Place order" to the confirmation for an offline order on an outlet of orders of about 1 KB:
// the change recorded before it is sent, the failed attempt to reach the server, the local
// estimate, records, outbox entry and kitchen ticket, the answer, and the register emptied.
// Ringing up the line and the review are not timed. The outbox grows by one order per iteration,
// as on a terminal left offline.
void BM_PlaceOfflineOrder(benchmark::State& state) {
    OfflineTerminal terminal(static_cast<int>(state.range(0)));
    NativeRegister* const pos = terminal.registerOnPos(state);
    if (!pos)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        QCoro::waitFor(pos->add(1));
        if (!reviewedOffline(state, *pos))
            break;
        state.ResumeTiming();
        QCoro::waitFor(pos->place(false));
        if (!pos->lastPlaced() || !pos->lastPlaced()->starts_with("OFF-")) {
            state.SkipWithError(("the order was not placed offline: " + pos->error()).c_str());
            break;
        }
    }
}
BENCHMARK(BM_PlaceOfflineOrder)->Apply(onBusyOutlet);

// "Review" of a one-line order on a busy outlet with the server gone: the failed
// attempt to reach the server and the local estimate from the stored workspace. The line is rung
// up untimed; the outbox stays as it is.
void BM_ReviewOfflineOrder(benchmark::State& state) {
    OfflineTerminal terminal(static_cast<int>(state.range(0)));
    NativeRegister* const pos = terminal.registerOnPos(state);
    if (!pos)
        return;
    QCoro::waitFor(pos->add(1));
    for (auto _ : state)
        if (!reviewedOffline(state, *pos))
            break;
}
BENCHMARK(BM_ReviewOfflineOrder)->Apply(onBusyOutlet);

} // namespace
} // namespace brovana

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
