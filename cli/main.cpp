#include "cli/runner.h"

#include <QCoreApplication>
#include <QTimer>
#include <iostream>

// brovanactl: the support and scripting tool. Prints one JSON document per run; see runner.h
// for the exit statuses.
int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [&app, arguments = std::move(arguments)]() mutable {
        QCoro::connect(brovana::cli::runCli(std::move(arguments), std::cout, std::cerr), &app,
                       [](int status) { QCoreApplication::exit(status); });
    });
    return app.exec();
}
