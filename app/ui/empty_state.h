#pragma once

#include "ui/card.h"

namespace brovana::ui {

// An inbox icon, a heading and a text, centred in a card.
class EmptyState final : public Card {
    Q_OBJECT
public:
    EmptyState(const QString& heading, const QString& text, QWidget* parent = nullptr);
};

} // namespace brovana::ui
