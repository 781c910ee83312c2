// brovana_soak: offline orders, kills and server faults against a sandbox, then the checks that
// nothing answered for was lost or sent twice. scripts/soak builds and runs it.
#include "soak.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <iostream>
#include <string>

namespace {

constexpr const char* usage =
    "usage: brovana_soak [--minutes N] [--seed S] [--work-dir DIR]\n"
    "  Runs for N minutes (default 1) with the choices of seed S (default: from the clock);\n"
    "  keeps its files in DIR (default: a temporary folder, kept only when the soak fails).\n";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    brovana::soak::SoakOptions options;
    // At most six digits, from 0 to 999999, so a failed soak's seed is easy to pass back with
    // --seed.
    options.seed = static_cast<std::uint64_t>(
        std::chrono::system_clock::now().time_since_epoch().count() % 1000000);
    options.brovanactl = QStringLiteral(BROVANA_CTL_EXECUTABLE);
    options.killShim = QStringLiteral(BROVANA_SOAK_KILL_SHIM);
    const QStringList arguments = application.arguments();
    try {
        for (int i = 1; i < arguments.size(); ++i) {
            const QString& argument = arguments[i];
            // Every option takes a value, so arguments are read in pairs and a lone word ends in
            // the usage text. A number that cannot be parsed throws and ends there too.
            if (i + 1 >= arguments.size())
                throw std::invalid_argument("missing value");
            const QString value = arguments[++i];
            if (argument == QStringLiteral("--minutes"))
                options.minutes = std::stod(value.toStdString());
            else if (argument == QStringLiteral("--seed"))
                options.seed = std::stoull(value.toStdString());
            else if (argument == QStringLiteral("--work-dir"))
                options.workDir = QDir(value).absolutePath();
            else
                throw std::invalid_argument("unknown option");
        }
    } catch (const std::exception&) {
        std::cerr << usage;
        return 2;
    }
    // Created even when --work-dir is given; it is then left unused.
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/brovana-soak-XXXXXX"));
    if (options.workDir.isEmpty())
        options.workDir = temporary.path();
    QDir().mkpath(options.workDir);
    // The Soak lives only for this statement, so its sandbox and terminal are gone before the
    // temporary folder is removed at the end of main.
    const int status = brovana::soak::Soak(options).run();
    // A failed soak keeps the folder, since the message it prints points to the log in it.
    temporary.setAutoRemove(status == 0);
    return status;
}
