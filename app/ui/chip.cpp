/*
 * Builds a checkable tool button whose "variant" property lets a style sheet tell it from other
 * tool buttons.
 */
#include "ui/chip.h"

namespace brovana::ui {

Chip::Chip(const QString& text, const QString& objectName, QWidget* parent)
    : QToolButton(parent) {
    setText(text);
    setObjectName(objectName);
    setCheckable(true);
    setProperty("variant", QStringLiteral("chip"));
    setCursor(Qt::PointingHandCursor);
}

} // namespace brovana::ui
