#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>

namespace brovana::test {

// What one run of brovanactl printed and how it ended.
struct CtlRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs brovanactl with the data folder of one terminal against the server at `origin`, as support
// and scripts run it, writing `input` to its standard input.
CtlRun runCtl(const QString& dataDir, const QString& origin, const QStringList& arguments,
              const QByteArray& input = {});

} // namespace brovana::test
