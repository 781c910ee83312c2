#pragma once

#include "pages/overview_summary.h"

#include <QWidget>
#include <functional>
#include <vector>

namespace brovana {

// Sales by day as vertical bars over the days of the selection, with the largest day's amount
// on the axis and the first, middle and last day under the bars; a bar's tooltip gives its day
// and amount. Without days it says so. Object name "overview-sales-chart".
class SalesChart final : public QWidget {
    Q_OBJECT
public:
    using ValueText = std::function<QString(double)>;

    explicit SalesChart(ValueText valueText, QWidget* parent = nullptr);
    void setDays(std::vector<DaySales> days);
    const std::vector<DaySales>& days() const { return m_days; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect plotArea() const;
    // The bar under a point of the plot, or -1.
    int dayAt(QPoint point) const;

    ValueText m_valueText;
    std::vector<DaySales> m_days;
};

} // namespace brovana
