#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace brovana::ui {

// Shows a short notice at the bottom of the window holding `over` for a few seconds; a newer
// notice replaces the one on screen. The notice's object name is "transient-notice".
void showNotice(QWidget* over, const QString& text);

// Starts an operation that a control runs and nobody waits for (a button's "Sync now"). When it
// fails while `over` still exists, the failure's text is shown as a notice over it.
void launch(QWidget* over, QCoro::Task<void> task);

} // namespace brovana::ui
