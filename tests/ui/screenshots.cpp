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
    QCoreApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    widget->grab().save(path);
    return path;
}

} // namespace brovana::test
