#pragma once

#include "ui/card.h"

#include <string_view>

class QLabel;

namespace brovana::ui {

// A card with one figure: an icon, a caption above, the value in large type, a note below.
// Its width follows metricCardWidth.
class MetricCard final : public Card {
    Q_OBJECT
public:
    MetricCard(const QString& caption, const QString& value, const QString& note,
               std::string_view iconName, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const;

private:
    QLabel* m_value;
};

// The width of a metric card: 210, or on a window 840 wide or less half of what is left of the
// window's width after 44, within 0 to 210, so that two cards fit side by side.
int metricCardWidth(int windowWidth);

} // namespace brovana::ui
