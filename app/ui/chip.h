#pragma once

#include <QToolButton>

namespace brovana::ui {

// A small checkable choice with a rounded outline; filled when chosen.
class Chip final : public QToolButton {
    Q_OBJECT
public:
    Chip(const QString& text, const QString& objectName, QWidget* parent = nullptr);
};

} // namespace brovana::ui
