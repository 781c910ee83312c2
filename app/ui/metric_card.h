#pragma once

#include "ui/card.h"

#include <string_view>

class QLabel;

namespace brovana::ui {

// A card with one figure: the icon in the primary colour, the value in large bold type (smaller
// when a long value would not fit) and the label below it. The screen showing it gives it the
// width metricCardWidth gives for its window. Object names: "metric-value" and "metric-label"
// inside the card.
class MetricCard final : public Card {
    Q_OBJECT
public:
    MetricCard(const QString& label, const QString& value, std::string_view iconName,
               QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The largest type up to 20 pixels in which the value fits the card's width.
    void fitValue();

    QLabel* m_value;
};

// The width of a metric card in a window this wide: 210, or on a narrow window (840 or less) half
// of the window's width less 44, between 0 and 210, so that two cards fit side by side (178 on a
// window 400 wide).
int metricCardWidth(int windowWidth);

} // namespace brovana::ui
