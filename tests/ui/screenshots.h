#pragma once

#include <QString>

class QWidget;

namespace brovana::test {

// Saves what the widget shows as <BROVANA_TEST_OUTPUT>/<name>.png (the folder is created) and
// returns the file's path; nothing is saved when the variable is not set.
QString saveScreenshot(QWidget* widget, const QString& name);

} // namespace brovana::test
