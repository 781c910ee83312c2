#pragma once

#include "ui/card.h"

namespace brovana::ui {

// A card that does something when clicked or, once focused with Tab, when Enter or Space is
// pressed; a focused card gets a primary border. Its accessible name is given by the caller.
class ActionCard : public Card {
    Q_OBJECT
public:
    explicit ActionCard(QWidget* parent = nullptr, int padding = 16);

signals:
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace brovana::ui
