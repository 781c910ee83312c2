#include "screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace brovana::test {

QString saveScreenshot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("BROVANA_TEST_OUTPUT");
    if (folder.isEmpty())
        return {};
    QDir().mkpath(folder);
    // Each level of nested layouts posts its own layout request: let them all settle, so that the
    // picture shows the finished layout.
    for (int round = 0; round < 20; ++round)
        QCoreApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    widget->grab().save(path);
    return path;
}

} // namespace brovana::test
