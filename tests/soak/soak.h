#pragma once

#include "ledger.h"
#include "terminal.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace brovana::test {
class SandboxProcess;
}

namespace brovana::soak {

struct SoakOptions {
    double minutes = 1;
    std::uint64_t seed = 1;
    // Where the sandbox's and the terminal's files and the log go.
    QString workDir;
    QString brovanactl;
    QString killShim;
};

// The figures of one soak.
struct Figures {
    int ordersPlaced = 0;
    int ordersAnswered = 0;
    int paymentsPlaced = 0;
    int kills = 0;
    int killsAtWrite = 0;
    int killsInSync = 0;
    int sandboxKills = 0;
    int sandboxKillsInSync = 0;
    int faultsInjected = 0;
    int crashes = 0;
    int syncRounds = 0;
    std::vector<std::string> refusals;
};

// Offline orders with payments placed through brovanactl while it is killed at random points,
// synchronised against a sandbox with its faults switched on and itself killed now and then;
// then everything is synchronised without faults and checked. The same seed makes the same
// choices.
class Soak {
public:
    explicit Soak(SoakOptions options);
    ~Soak();

    // Runs for the given minutes, checks, prints the figures line; the process exit status.
    int run();

private:
    bool setUp();
    void offlineRound();
    void syncRound();
    bool settle();
    EndState readEndState();

    void placeOrder();
    void payOrder();
    // Runs a command, first replaying a change a kill left unfinished, as the window does.
    RunResult command(const std::string& name, const Json& data);
    void recover();
    RunResult runTerminal(const QStringList& arguments, const KillPlan& plan, bool inSync = false);

    KillPlan randomKill(double probability);
    void injectFaults();
    void clearFaults();
    bool sandboxUp();
    void sandboxDown();
    Json sandboxGet(const std::string& path);
    bool sandboxPost(const std::string& path, const Json& body);

    int uniform(int low, int high);
    bool chance(double probability);
    void log(const std::string& line);

    SoakOptions m_options;
    std::mt19937_64 m_random;
    std::unique_ptr<test::SandboxProcess> m_sandbox;
    bool m_sandboxRunning = false;
    int m_port = 0;
    std::unique_ptr<Terminal> m_terminal;
    Json m_menu = Json::array();
    std::vector<OrderMark> m_orders;
    Figures m_figures;
    // The most writes a run that ended by itself made: kills at a write are drawn below it.
    long m_writesSeen = 40;
    bool m_unfinished = false;
    int m_payments = 0;
};

} // namespace brovana::soak
