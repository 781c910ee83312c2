// brovana-printer: a virtual receipt printer on 127.0.0.1 that keeps every job it takes in a
// folder, as the printer received it (.bin) and as text (.txt). Its mode is read from the
// file "mode" in that folder (accept, refuse, stall or drop), so that it can be switched while
// it runs.
#include "sandbox/printer/escpos_text.h"
#include "sandbox/printer/virtual_printer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTimer>
#include <cstdio>

using brovana::sandbox::VirtualPrinter;

namespace {

// QSaveFile writes to a temporary file and renames it on commit, so someone watching the folder
// never sees a half-written job under its final name.
void save(const QString& path, const std::string& bytes) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        file.commit();
    }
}

// A missing or empty file means Accept, while a word that is not known keeps the current mode, so
// a typing error does not switch a running printer. Space around the word is trimmed, so "stall"
// with a newline after it still matches.
VirtualPrinter::Mode modeIn(const QDir& folder, VirtualPrinter::Mode current) {
    QFile file(folder.filePath(QStringLiteral("mode")));
    if (!file.open(QIODevice::ReadOnly))
        return VirtualPrinter::Mode::Accept;
    const QByteArray mode = file.readAll().trimmed();
    if (mode == "refuse")
        return VirtualPrinter::Mode::Refuse;
    if (mode == "stall")
        return VirtualPrinter::Mode::Stall;
    if (mode == "drop")
        return VirtualPrinter::Mode::Drop;
    if (mode == "accept" || mode.isEmpty())
        return VirtualPrinter::Mode::Accept;
    return current;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A virtual receipt printer on 127.0.0.1."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port to listen on."),
                      QStringLiteral("N"), QStringLiteral("9100")});
    parser.addOption({QStringLiteral("folder"), QStringLiteral("Folder of the jobs taken."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("columns"), QStringLiteral("Paper width in columns."),
                      QStringLiteral("N"), QStringLiteral("48")});
    parser.process(app);
    bool portOk = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&portOk);
    const int columns = parser.value(QStringLiteral("columns")).toInt();
    // toInt gives 0 for text that is not a number, so columns <= 0 catches that as well. Port 0
    // passes and lets the system pick a free one.
    if (!portOk || port > 65535 || !parser.isSet(QStringLiteral("folder")) || columns <= 0) {
        std::fprintf(stderr, "usage: brovana-printer --folder DIR [--port N] [--columns N]\n");
        return 2;
    }
    const QDir folder(parser.value(QStringLiteral("folder")));
    QDir().mkpath(folder.path());

    VirtualPrinter printer;
    if (!printer.listen(static_cast<quint16>(port))) {
        std::fprintf(stderr, "brovana-printer: port %u is taken\n", port);
        return 1;
    }
    // The lambda holds folder, columns and printer by reference; they are locals of main and live
    // until exec returns.
    QObject::connect(&printer, &VirtualPrinter::jobTaken, [&](int index) {
        const std::string& job = printer.jobs()[static_cast<std::size_t>(index)];
        // Jobs count from 0 but files from 1, padded to four digits: index 0 gives job-0001.bin
        // and job-0001.txt. The count starts over with each run.
        const QString name = QStringLiteral("job-%1").arg(index + 1, 4, 10, QLatin1Char('0'));
        save(folder.filePath(name + QStringLiteral(".bin")), job);
        save(folder.filePath(name + QStringLiteral(".txt")),
             brovana::sandbox::escposText(job, columns));
    });
    // The file is polled every 200 ms, so a switch takes effect within about that time, and the
    // printer starts in its default mode until the first check.
    QTimer modeCheck;
    QObject::connect(&modeCheck, &QTimer::timeout, [&] {
        const VirtualPrinter::Mode mode = modeIn(folder, printer.mode());
        if (mode != printer.mode())
            printer.setMode(mode);
    });
    modeCheck.start(200);
    // Prints the port really in use, which matters when 0 was asked for. The flush is needed
    // because stdout is buffered when it goes to a pipe, and a waiting parent process would not
    // see the line.
    std::printf("brovana-printer listening on 127.0.0.1:%u, jobs in %s\n", printer.port(),
                qPrintable(folder.absolutePath()));
    std::fflush(stdout);
    return app.exec();
}
