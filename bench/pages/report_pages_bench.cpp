// Opening a report page, and the analytics overview, on an outlet of 100,000 orders, as the
// workspace screen does: the time until the first rows are painted, and the longest time the
// event loop did not run meanwhile (a 1 ms timer measures the gaps between its ticks). Run with
// --benchmark_filter=... to pick pages; page/<report id> for the reports, overview for the
// analytics page, records/orders for the Orders list, idle for the window with nothing to do.
#include "model/native_page.h"
#include "owner_workspace.h"
#include "pages/overview_page.h"
#include "pages/overview_page_view.h"
#include "pages/report_page.h"
#include "pages/report_page_view.h"
#include "platform/background_threads.h"
#include "records/records_view.h"
#include "reports/restaurant_report.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"
#include "workspace_generator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>

using namespace brovana;

namespace {

// The workspace of a signed-in owner whose page data is the generated outlet, and a window.
struct Screen : bench::OwnerWorkspace {
    QWidget window;
    std::shared_ptr<const Json> answer;

    Screen() {
        // Read back from its text, as a workspace arrives from the server or the local store.
        const std::string text = bench::generateWorkspace({}).dump();
        answer = std::make_shared<const Json>(Json::parse(text));
        workspace.acceptAnswer(answer);
        ui::applyTheme(&window);
        window.setLayout(new QVBoxLayout);
        window.resize(1280, 800);
        window.show();
    }
};

// Made before the benchmarks run and destroyed before the application: its widgets may not
// outlive it.
std::unique_ptr<Screen> theScreen;

Screen& screen() {
    return *theScreen;
}

// The gaps between the ticks of a 1 ms timer: how long the event loop did not run, by the wall
// clock, by this thread's processor time (which leaves out the time other programs of a busy
// machine had the processor) and by the time this thread was ready to run but waited for a
// processor.
class StallMeter {
public:
    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_timer.start();
    }
    // The longest gap so far, including the one still open.
    double longestMs() {
        tick();
        return double(m_longest) / 1e6;
    }
    double longestCpuMs() {
        tick();
        return double(m_longestCpu) / 1e6;
    }
    double longestWaitMs() {
        tick();
        return double(m_longestWait) / 1e6;
    }

private:
    static qint64 threadCpuNanoseconds() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    // The time this thread spent ready to run on a run queue, from the scheduler's statistics.
    static qint64 threadWaitNanoseconds() {
        std::ifstream stats("/proc/thread-self/schedstat");
        qint64 running = 0;
        qint64 waiting = 0;
        stats >> running >> waiting;
        return waiting;
    }

    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = threadCpuNanoseconds();
        const qint64 wait = threadWaitNanoseconds();
        m_longest = std::max(m_longest, now - m_last);
        m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
        m_longestWait = std::max(m_longestWait, wait - m_lastWait);
        m_last = now;
        m_lastCpu = cpu;
        m_lastWait = wait;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastCpu = threadCpuNanoseconds();
    qint64 m_longestCpu = 0;
    qint64 m_lastWait = threadWaitNanoseconds();
    qint64 m_longestWait = 0;
};

// Runs the event loop until the condition holds (checked whenever the controller changes).
template <typename Controller>
void waitUntil(Controller& controller, const std::function<bool()>& done) {
    QEventLoop loop;
    QObject::connect(&controller, &Controller::changed, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
}

// The processor time all threads of this program used so far: on a machine shared with other
// work it tells the cost of an opening apart from the time spent waiting for a processor.
double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Opening {
    double firstRowsMs;
    double firstRowsCpuMs;
    double longestStallMs;
    double longestStallCpuMs;
    double longestStallWaitMs;
};

// Opens a page view in the window, waits for its rows and paints them; then closes it and lets
// the pool free what it held.
template <typename View> Opening open(const std::function<View*()>& make) {
    Screen& s = screen();
    StallMeter stalls;
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = processCpuMs();
    View* view = make();
    s.window.layout()->addWidget(view);
    auto& controller = view->controller();
    waitUntil(controller, [&] { return !controller.computing() && controller.rows(); });
    s.window.repaint();
    const Opening opening{double(clock.nsecsElapsed()) / 1e6, processCpuMs() - cpuStart,
                          stalls.longestMs(), stalls.longestCpuMs(), stalls.longestWaitMs()};
    delete view;
    backgroundPool().waitForDone();
    return opening;
}

// Times each opening to its first rows; the counters give their mean and the longest stall.
template <typename View> void measure(benchmark::State& state, const std::function<View*()>& make) {
    // One untimed opening first, so that no page pays for memory another would have paid for.
    open<View>(make);
    std::vector<Opening> openings;
    for (auto _ : state) {
        openings.push_back(open<View>(make));
        state.SetIterationTime(openings.back().firstRowsMs / 1000);
    }
    double longest = 0;
    double longestCpu = 0;
    double longestWait = 0;
    double first = 0;
    double firstCpu = 0;
    for (const Opening& o : openings) {
        longest = std::max(longest, o.longestStallMs);
        longestCpu = std::max(longestCpu, o.longestStallCpuMs);
        longestWait = std::max(longestWait, o.longestStallWaitMs);
        first += o.firstRowsMs;
        firstCpu += o.firstRowsCpuMs;
    }
    state.counters["first_rows_ms"] = openings.empty() ? 0 : first / double(openings.size());
    state.counters["first_rows_cpu_ms"] = openings.empty() ? 0 : firstCpu / double(openings.size());
    state.counters["longest_stall_ms"] = longest;
    state.counters["longest_stall_cpu_ms"] = longestCpu;
    state.counters["longest_stall_wait_ms"] = longestWait;
}

void reportPage(benchmark::State& state, std::string id) {
    NativePage page;
    page.id = "reports/" + id;
    page.collection = id;
    page.kind = "report";
    measure<ReportPageView>(state, [&] { return new ReportPageView(screen().workspace, page); });
    state.counters["rows"] = double(restaurantReport(screen().workspace.pageData(), id).size());
}

void overviewPage(benchmark::State& state) {
    NativePage page;
    page.id = "reports";
    page.collection = "orders";
    page.kind = "reports";
    measure<OverviewPageView>(state,
                              [&] { return new OverviewPageView(screen().workspace, page); });
}

// The Orders list (the record table's first ten rows, its toolbar and status choices), built
// when the page opens and again on each change of the workspace: the time until it is painted.
// The workspace is moved to the Orders page first, so this runs after the other pages.
void ordersList(benchmark::State& state) {
    Screen& s = screen();
    NativePage page;
    page.id = "orders";
    page.collection = "orders";
    page.kind = "records";
    // Not an outlet page: its page data is the generated collections as they are, which the
    // other pages read too.
    page.source = "";
    s.open(page, s.answer);
    std::size_t rows = 0;
    double cpu = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = processCpuMs();
        auto* view = new RecordsView(s.workspace, true);
        s.window.layout()->addWidget(view);
        s.window.repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        cpu += processCpuMs() - cpuStart;
        rows = view->rows().size();
        delete view;
        backgroundPool().waitForDone();
    }
    state.counters["rows"] = double(rows);
    state.counters["first_rows_cpu_ms"] = cpu / double(state.iterations());
}

// The event loop of the same window with nothing to do, for as long as an opening takes: the
// gaps a busy machine causes by itself, to read the openings' gaps against.
void idleWindow(benchmark::State& state) {
    for (auto _ : state) {
        StallMeter stalls;
        QEventLoop loop;
        QTimer::singleShot(std::chrono::seconds(1), &loop, &QEventLoop::quit);
        loop.exec();
        state.SetIterationTime(1);
        state.counters["longest_stall_ms"] = stalls.longestMs();
        state.counters["longest_stall_cpu_ms"] = stalls.longestCpuMs();
        state.counters["longest_stall_wait_ms"] = stalls.longestWaitMs();
    }
}

} // namespace

int main(int argc, char** argv) {
    // A fixed zone with a half-hour offset, as at a restaurant in India.
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto id : reportIds())
        benchmark::RegisterBenchmark(("page/" + std::string(id)).c_str(), reportPage,
                                     std::string(id))
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("overview", overviewPage)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("records/orders", ordersList)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("idle", idleWindow)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    theScreen = std::make_unique<Screen>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theScreen.reset();
    return 0;
}
