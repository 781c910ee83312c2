#pragma once

#include <QString>

class QWidget;

namespace brovana::ui {

// Shows a short notice at the bottom of the window holding `over` for a few seconds; a newer
// notice replaces the one on screen. The notice's object name is "transient-notice".
void showNotice(QWidget* over, const QString& text);

} // namespace brovana::ui
