/*
 * Alternates rounds of offline orders with rounds of disturbed synchronising until the time is up,
 * then settles everything and compares both sides. placeOrder() and payOrder() keep a mark in
 * m_orders for what they asked for and whether it was answered; check() holds those marks against
 * readEndState(). setUp() has to succeed first, since it makes the sandbox, the terminal and the
 * menu the rounds use. A kill during a command sets m_unfinished, which makes the next command
 * replay before its own work. Random choices are drawn from m_random, so adding or moving a draw
 * changes what follows for a given seed.
 */
#include "soak.h"

#include "core/records.h"
#include "e2e/sandbox_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <httplib.h>
#include <iostream>

namespace brovana::soak {

namespace {

constexpr const char* outletId = "out-main";
constexpr const char* cashierEmail = "cashier@sandbox.test";
constexpr const char* cashierPassword = "cashier-pass-1";
constexpr const char* ownerEmail = "owner@sandbox.test";
constexpr const char* ownerPassword = "owner-pass-1";
// The client gives up on a request after 20 seconds; a delay past it loses the answer.
constexpr int pastTimeoutMs = 21000;

// Menu items sold at their plain price, which the terminal and the server work out alike.
Json plainMenu(const Json& workspace) {
    Json items = Json::array();
    for (const Json& item : records(atPath(workspace, "db.menu"))) {
        // The defaults decide for absent fields: without "available" an item is left out, as null
        // is not true, while without "variablePricing" it is kept.
        if (number(item.value("price", Json())) > 0 && item.value("available", Json()) == true &&
            records(item.value("variants", Json())).empty() &&
            item.value("variablePricing", Json()) != true)
            items.push_back(item);
    }
    return items;
}

QStringList arguments(std::initializer_list<std::string> words) {
    QStringList list;
    for (const std::string& word : words)
        list << QString::fromStdString(word);
    return list;
}

} // namespace

// The seed is read from m_options because the parameter has been moved from by then. This needs
// m_options to stay declared before m_random.
Soak::Soak(SoakOptions options)
    : m_options(std::move(options))
    , m_random(m_options.seed) {}

// Defined here, where SandboxProcess is a complete type; the header only declares it, and the
// unique_ptr could not delete it there.
Soak::~Soak() = default;

// Both ends are included, and low must not be above high, so a caller that draws an index passes
// size - 1 and makes sure the list is not empty.
int Soak::uniform(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

bool Soak::chance(double probability) {
    return std::bernoulli_distribution(probability)(m_random);
}

// The file is opened and closed for each line, so what was logged stays readable if the soak
// itself dies. A line that cannot be written is dropped.
void Soak::log(const std::string& line) {
    QFile file(m_options.workDir + QStringLiteral("/soak.log"));
    if (file.open(QIODevice::Append))
        file.write(QByteArray::fromStdString(line + "\n"));
}

// With a probability of 0.4, 60% of the runs get no kill, 28% (0.4 x 0.7) a kill at a write and
// 12% one after a delay.
KillPlan Soak::randomKill(double probability) {
    if (!chance(probability))
        return {};
    // The number can be higher than the writes this run makes; then it ends by itself. That is why
    // callers go by result.killed and not by the plan.
    if (chance(0.7))
        return {KillPlan::Kind::atWrite, uniform(1, static_cast<int>(m_writesSeen))};
    return {KillPlan::Kind::afterDelay, uniform(50, 1500)};
}

// Every run that may be killed goes through here, so that kills, crashes and the write count are
// kept in one place. A planned kill is expected; a crash makes the whole soak fail.
RunResult Soak::runTerminal(const QStringList& arguments, const KillPlan& plan, bool inSync) {
    RunResult result = m_terminal->run(arguments, plan);
    if (result.killed) {
        ++m_figures.kills;
        m_figures.killsAtWrite += plan.kind == KillPlan::Kind::atWrite;
        m_figures.killsInSync += inSync;
    } else if (result.crashed) {
        ++m_figures.crashes;
        log("CRASH (signal " + std::to_string(result.exitCode) +
            "): " + arguments.join(' ').toStdString() + ": " + result.errorOutput);
    } else {
        // Only a run that ended by itself knows its full number of writes. The maximum never
        // falls, so the range for randomKill() only widens.
        m_writesSeen = std::max(m_writesSeen, result.writes);
    }
    log(arguments.first().toStdString() + (result.killed ? " killed" : "") +
        (result.succeeded() || result.killed
             ? ""
             : " failed (" + std::to_string(result.exitCode) + "): " + result.failure()));
    return result;
}

bool Soak::sandboxUp() {
    if (m_sandboxRunning)
        return true;
    // The argument is true until a first start has succeeded, and false for each restart after it.
    m_sandboxRunning = m_sandbox->start(m_port == 0);
    if (m_sandboxRunning && m_port == 0)
        m_port = m_sandbox->origin().section(':', -1).toInt();
    return m_sandboxRunning;
}

void Soak::sandboxDown() {
    m_sandbox->stop();
    m_sandboxRunning = false;
}

// Gives null when there is no answer or a status other than 200. A body that is not JSON gives a
// discarded value, not an exception.
Json Soak::sandboxGet(const std::string& path) {
    httplib::Client http("127.0.0.1", m_port);
    const auto answer = http.Get(path);
    return answer && answer->status == 200 ? Json::parse(answer->body, nullptr, false) : Json();
}

bool Soak::sandboxPost(const std::string& path, const Json& body) {
    httplib::Client http("127.0.0.1", m_port);
    const auto answer = http.Post(path, body.dump(), "application/json");
    return answer && answer->status == 200;
}

// The sandbox starts before the terminal is made, because the terminal is given its origin. These
// runs call m_terminal directly: no kill is planned for them and they do not enter the figures.
bool Soak::setUp() {
    QDir(m_options.workDir).mkpath(QStringLiteral("sandbox"));
    m_sandbox =
        std::make_unique<test::SandboxProcess>(m_options.workDir + QStringLiteral("/sandbox"));
    if (!sandboxUp())
        return false;
    m_terminal = std::make_unique<Terminal>(m_options.brovanactl, m_options.killShim,
                                            m_options.workDir + QStringLiteral("/terminal"),
                                            m_sandbox->origin(), m_options.workDir);
    const RunResult signIn =
        m_terminal->run(arguments({"signin", "--email", cashierEmail, "--password-stdin"}), {},
                        QByteArray(cashierPassword) + "\n");
    const RunResult pulled = m_terminal->run(arguments({"workspace", "--outlet", outletId}));
    if (!signIn.succeeded() || !pulled.succeeded()) {
        log("set-up failed: " + signIn.failure() + " " + pulled.failure());
        return false;
    }
    m_menu = plainMenu(pulled.output);
    // An empty menu fails the set-up, since placeOrder() draws an index from 0 to size - 1.
    return !m_menu.empty();
}

// The replay may be killed too. If it is, or if it fails, the flag stays set and the next command
// replays again; the command that called for it goes ahead either way.
void Soak::recover() {
    const RunResult replayed =
        runTerminal(arguments({"replay", "--outlet", outletId}), randomKill(0.3));
    m_unfinished = !replayed.succeeded();
}

RunResult Soak::command(const std::string& name, const Json& data) {
    if (m_unfinished)
        recover();
    const QString file = m_options.workDir + QStringLiteral("/data.json");
    QFile out(file);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(QByteArray::fromStdString(data.dump()));
    // Closing flushes the data to disk before brovanactl is started to read it. The same file is
    // written anew for each command.
    out.close();
    const RunResult result =
        runTerminal(QStringList{QStringLiteral("command"), QStringLiteral("--outlet"), outletId,
                                QStringLiteral("--name"), QString::fromStdString(name),
                                QStringLiteral("--data"), file},
                    randomKill(0.4));
    // The old value is kept as well, so a command that succeeds does not hide a replay that failed
    // just before it.
    m_unfinished = m_unfinished || result.killed;
    // A killed run gave no answer, so it is not a refusal. Other failures are kept with their text
    // and logged at the end.
    if (!result.succeeded() && !result.killed)
        m_figures.refusals.push_back(name + ": " + result.failure());
    return result;
}

void Soak::placeOrder() {
    OrderMark order;
    // The note is the order's identity in the checks. With seed 7 and 12 orders so far it is
    // "soak-7-12"; it stays unique because every order is added to m_orders, whatever came of it.
    order.note = "soak-" + std::to_string(m_options.seed) + "-" + std::to_string(m_orders.size());
    Json items = Json::array();
    const int lines = uniform(1, 3);
    for (int i = 0; i < lines; ++i) {
        const Json& item = m_menu[uniform(0, static_cast<int>(m_menu.size()) - 1)];
        items.push_back({{"lineId", std::to_string(i + 1)},
                         {"productId", item["id"]},
                         {"qty", uniform(1, 3)},
                         {"price", item["price"]}});
    }
    Json data = {{"draft", {{"type", "Takeaway"}, {"notes", order.note}, {"items", items}}},
                 {"payments", Json::array()}};
    // m_payments is shared with payOrder() and goes up even when the command fails, so no payment
    // reference is used twice in a soak.
    if (chance(0.6)) {
        const std::string reference =
            "soak-" + std::to_string(m_options.seed) + "-p" + std::to_string(m_payments++);
        data["payments"].push_back({{"method", "cash"}, {"amount", 5}, {"reference", reference}});
        order.payments.push_back({reference, false});
    }
    ++m_figures.ordersPlaced;
    m_figures.paymentsPlaced += static_cast<int>(order.payments.size());
    const RunResult result = command("order.create", data);
    // After a kill the marks stay unanswered: the change may or may not have been stored, and
    // there is no local number to pay it by.
    if (result.succeeded()) {
        order.answered = true;
        order.localNumber = label(atPath(result.output, "result.orderId"));
        for (PaymentMark& payment : order.payments)
            payment.answered = true;
        ++m_figures.ordersAnswered;
    }
    m_orders.push_back(std::move(order));
}

void Soak::payOrder() {
    // Only an answered order has a local number to pay. The pointers hold because m_orders does
    // not grow while they are in use; placeOrder() below adds to it, but returns straight after.
    std::vector<OrderMark*> answered;
    for (OrderMark& order : m_orders)
        if (order.answered)
            answered.push_back(&order);
    if (answered.empty())
        return placeOrder();
    OrderMark& order = *answered[uniform(0, static_cast<int>(answered.size()) - 1)];
    const std::string reference =
        "soak-" + std::to_string(m_options.seed) + "-p" + std::to_string(m_payments++);
    const Json data = {
        {"orderId", order.localNumber},
        {"payments", Json::array({{{"method", "cash"}, {"amount", 5}, {"reference", reference}}})}};
    ++m_figures.paymentsPlaced;
    const RunResult result = command("order.pay", data);
    order.payments.push_back({reference, result.succeeded()});
}

// The sandbox goes down first, so that these 2 to 6 changes are made offline and wait in the
// outbox for syncRound(). About three in ten are payments.
void Soak::offlineRound() {
    sandboxDown();
    ++m_figures.sandboxKills;
    const int changes = uniform(2, 6);
    for (int i = 0; i < changes; ++i)
        chance(0.3) ? payOrder() : placeOrder();
}

// Nine equal cases, some split again. Lost answers come from cases 5 and 6 and from 70% of case 7,
// (2 + 0.7) / 9 or 30% of the rounds; a 422 comes in 0.3 / 9, about 3%.
void Soak::injectFaults() {
    const int count = uniform(1, 3);
    Json fault;
    switch (uniform(0, 8)) {
    case 0:
        fault = {{"status", 500 + uniform(0, 3)}, {"count", count}};
        break;
    case 1:
        fault = {{"status", 409}, {"count", count + 2}};
        break;
    case 2:
        fault = {{"status", chance(0.5) ? 408 : 429}, {"count", count}};
        break;
    case 3:
        fault = {{"delayMs", uniform(200, 1500)}, {"count", count}};
        break;
    case 4:
        fault = {{"dropConnections", count}};
        break;
    case 5:
    case 6:
        fault = {{"loseAnswers", count}};
        break;
    case 7:
        // A refusal now and then: the change waits for review.
        fault = chance(0.3) ? Json{{"status", 422}, {"count", 1}} : Json{{"loseAnswers", count}};
        break;
    default:
        // Past the client's timeout, rarely: the answer arrives after the client gave up.
        fault = chance(0.2) ? Json{{"delayMs", pastTimeoutMs}, {"count", 1}}
                            : Json{{"dropConnections", count}};
        break;
    }
    if (sandboxPost("/__sandbox/fault", fault)) {
        // A fault carries just one of these three keys, so the sum is its own number:
        // {"loseAnswers": 2} adds 2. It counts faults asked for, whether or not a request meets
        // them.
        m_figures.faultsInjected += fault.value("count", 0) + fault.value("dropConnections", 0) +
                                    fault.value("loseAnswers", 0);
        log("fault " + fault.dump());
    }
}

// Sets every counter and the delay that injectFaults() can set back to zero, so that settle() does
// not meet faults left over from the last round.
void Soak::clearFaults() {
    sandboxPost("/__sandbox/fault", {{"status", 500},
                                     {"delayMs", 0},
                                     {"count", 0},
                                     {"dropConnections", 0},
                                     {"loseAnswers", 0}});
}

void Soak::syncRound() {
    ++m_figures.syncRounds;
    if (!sandboxUp())
        return log("the sandbox did not start");
    injectFaults();
    const int attempts = uniform(1, 3);
    for (int i = 0; i < attempts; ++i) {
        if (chance(0.2)) {
            // The server goes away in the middle of a synchronisation and comes back.
            m_terminal->start(arguments({"sync", "--outlet", outletId}), {});
            QThread::msleep(uniform(20, 600));
            sandboxDown();
            ++m_figures.sandboxKills;
            ++m_figures.sandboxKillsInSync;
            const RunResult result = m_terminal->finish();
            // This run does not pass through runTerminal(), so its crash has to be counted here.
            if (result.crashed)
                ++m_figures.crashes;
            log(std::string("sync with the sandbox killed") +
                (result.succeeded() ? "" : ": " + result.failure()));
            if (!sandboxUp())
                return log("the sandbox did not restart");
            continue;
        }
        runTerminal(arguments({"sync", "--outlet", outletId}), randomKill(0.5), true);
    }
}

// Each pass replays what is unfinished, synchronises, then asks again for both lists, with no
// kills planned. After 20 passes with something still left it gives up, and the soak fails.
bool Soak::settle() {
    if (!sandboxUp())
        return false;
    clearFaults();
    for (int attempt = 0; attempt < 20; ++attempt) {
        const RunResult pending = runTerminal(arguments({"pending"}), {});
        if (pending.succeeded() && !records(pending.output).empty())
            runTerminal(arguments({"replay", "--outlet", outletId}), {});
        runTerminal(arguments({"sync", "--outlet", outletId}), {});
        const RunResult outbox = runTerminal(arguments({"outbox", "--status", "pending"}), {});
        const RunResult unfinished = runTerminal(arguments({"pending"}), {});
        // Success is tested besides emptiness because a run that printed no document has a null
        // output, and null counts as empty.
        if (outbox.succeeded() && outbox.output.empty() && unfinished.succeeded() &&
            unfinished.output.empty())
            return true;
    }
    return false;
}

// Needs the sandbox up. Whatever cannot be read stays null or empty here and is left for check()
// to judge.
EndState Soak::readEndState() {
    EndState state;
    httplib::Client http("127.0.0.1", m_port);
    const Json signIn = {{"action", "signin"}, {"email", ownerEmail}, {"password", ownerPassword}};
    const auto session = http.Post("/api/session", signIn.dump(), "application/json");
    if (session) {
        // Only the part before the first semicolon is sent back: "sid=abc; Path=/" becomes
        // "sid=abc". Without a semicolon the whole value is used.
        const std::string cookie = session->get_header_value("Set-Cookie");
        const auto workspace =
            http.Get("/api/restaurant",
                     {{"Cookie", cookie.substr(0, cookie.find(';'))}, {"X-Outlet-Id", outletId}});
        if (workspace && workspace->status == 200)
            state.server = Json::parse(workspace->body, nullptr, false);
    }
    const Json conflicts = atPath(sandboxGet("/__sandbox/state"), "keyConflicts");
    // A missing or odd answer leaves the count empty instead of 0, so that silence is not taken
    // for "no conflicts".
    if (conflicts.is_number_integer())
        state.keyConflicts = conflicts.get<std::int64_t>();
    state.outbox = m_terminal->run(arguments({"outbox"})).output;
    state.printJobs = m_terminal->run(arguments({"tickets"})).output;
    state.unfinished = m_terminal->run(arguments({"pending"})).output;
    // Must lie under the data folder that setUp() gives the terminal. A folder that does not exist
    // lists no files.
    const QDir printFolder(m_options.workDir +
                           QStringLiteral("/terminal/documents/Selvaro/print-queue"));
    for (const QString& name : printFolder.entryList(QDir::Files))
        state.ticketFiles.push_back(name.toStdString());
    return state;
}

int Soak::run() {
    QElapsedTimer clock;
    clock.start();
    if (!setUp()) {
        std::cerr << "soak: set-up failed; see " << m_options.workDir.toStdString()
                  << "/soak.log\n";
        return 2;
    }
    // Parts of a minute count: 0.5 gives 30000 ms, set-up included. The limit is looked at only
    // between rounds, so the last pair of rounds runs to its end.
    const qint64 limit = static_cast<qint64>(m_options.minutes * 60000);
    while (clock.elapsed() < limit) {
        offlineRound();
        syncRound();
    }
    const bool settled = settle();
    // The checks run even when settling failed, so that the log and the figures still show what
    // was found.
    const Findings findings = check(m_orders, readEndState());
    for (const std::string& detail : findings.details)
        log("FINDING: " + detail);
    for (const std::string& refusal : m_figures.refusals)
        log("refused: " + refusal);

    std::cout << "soak seed " << m_options.seed << ", " << clock.elapsed() / 60000.0
              << " minutes: orders placed " << m_figures.ordersPlaced << " (answered "
              << m_figures.ordersAnswered << "), payments placed " << m_figures.paymentsPlaced
              << ", kills " << m_figures.kills << " (at a write " << m_figures.killsAtWrite
              << ", in a sync " << m_figures.killsInSync << "), sandbox kills "
              << m_figures.sandboxKills << " (in a sync " << m_figures.sandboxKillsInSync
              << "), faults injected " << m_figures.faultsInjected << ", orders lost "
              << findings.ordersLost << ", orders duplicated " << findings.ordersDuplicated
              << ", payments lost " << findings.paymentsLost << ", payments duplicated "
              << findings.paymentsDuplicated << ", refused for review " << findings.refused
              << ", key conflicts " << findings.keyConflicts << ", outbox pending "
              << findings.outboxPending << ", tickets missing " << findings.ticketsMissing
              << ", ticket files printed twice " << findings.ticketFilesPrintedTwice << ", crashes "
              << m_figures.crashes << std::endl;
    // Refused commands are logged above but do not enter here. The exit status is 0 for a pass, 1
    // for a failure and 2 when the set-up failed.
    const bool passed = settled && findings.clean() && m_figures.crashes == 0;
    if (!passed)
        std::cerr << "soak: FAILED (seed " << m_options.seed << "); see "
                  << m_options.workDir.toStdString() << "/soak.log\n";
    return passed ? 0 : 1;
}

} // namespace brovana::soak
