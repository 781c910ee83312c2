#pragma once

#include <QStringList>

class QWidget;

namespace brovana::test {

// The visible controls under `root` that a screen reader cannot name: text fields, combo and
// spin boxes, check boxes and buttons whose accessible name is empty, read through Qt's
// accessibility tree as an assistive technology reads it. Each as "<class> '<object name>' in
// '<parent's object name>'".
QStringList unnamedControls(QWidget* root);

} // namespace brovana::test
