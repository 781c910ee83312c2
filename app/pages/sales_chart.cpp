/*
 * Paints sales per day as bars and answers tooltips for them. setDays() stores the days, describes
 * them for accessibility and schedules a repaint. Painting and hit testing both take their
 * geometry from plotArea() and divide its width into equal slots, one per day, so a change to the
 * slots in paintEvent() must be made in dayAt() too. The scale is worked out afresh from the
 * stored days each time.
 */
#include "pages/sales_chart.h"

#include "ui/theme.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace brovana {

namespace {

constexpr int chartHeight = 220;
constexpr int maximumBarWidth = 36;
constexpr int axisGap = 8;
constexpr int labelGap = 12;

// Starts at zero, so no days, or only negative ones, give 0; a caller that divides by the result
// must check for that.
double largestSales(const std::vector<DaySales>& days) {
    double largest = 0;
    for (const auto& day : days)
        largest = std::max(largest, day.sales);
    return largest;
}

} // namespace

SalesChart::SalesChart(ValueText valueText, QWidget* parent)
    : QWidget(parent)
    , m_valueText(std::move(valueText)) {
    setObjectName(QStringLiteral("overview-sales-chart"));
    setAccessibleName(QStringLiteral("Sales by day"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

// The days must come in display order, because the first and last entries are named as the ends of
// the range.
void SalesChart::setDays(std::vector<DaySales> days) {
    m_days = std::move(days);
    QString description = QStringLiteral("No sales in this range");
    if (!m_days.empty())
        description =
            QStringLiteral("%1 days from %2 to %3, highest %4")
                .arg(m_days.size())
                .arg(QString::fromStdString(m_days.front().day),
                     QString::fromStdString(m_days.back().day), m_valueText(largestSales(m_days)));
    setAccessibleDescription(description);
    update();
}

QSize SalesChart::sizeHint() const {
    return {480, chartHeight};
}

QSize SalesChart::minimumSizeHint() const {
    return {200, chartHeight};
}

// The left margin fits the largest amount's text, the top leaves half a line for the label centred
// on the top edge, and the bottom leaves a line for the days. With text 16 high and an amount 50
// wide, a 480 by 220 widget leaves a plot of 418 by 188 starting at x = 58.
QRect SalesChart::plotArea() const {
    const QFontMetrics metrics = fontMetrics();
    const int axisWidth = metrics.horizontalAdvance(m_valueText(largestSales(m_days))) + axisGap;
    return rect().adjusted(axisWidth, metrics.height() / 2, -4, -(metrics.height() + axisGap));
}

// The whole slot counts, including the space above a short bar. With seven days in a plot 418 wide
// from x = 58, a slot is about 59.7, so x = 200 gives 142 / 59.7 = 2.4 and day 2. The clamp keeps
// rounding at the right edge from passing the last day.
int SalesChart::dayAt(QPoint point) const {
    const QRect plot = plotArea();
    if (m_days.empty() || !plot.contains(point))
        return -1;
    const double slot = double(plot.width()) / double(m_days.size());
    return std::clamp(int((point.x() - plot.left()) / slot), 0, int(m_days.size()) - 1);
}

void SalesChart::paintEvent(QPaintEvent*) {
    const auto scheme = ui::ColorScheme::brovana();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics = fontMetrics();
    if (m_days.empty()) {
        painter.setPen(scheme.onSurfaceVariant);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No sales in this range"));
        return;
    }
    const QRect plot = plotArea();
    const double largest = largestSales(m_days);

    // Axis: the top and the bottom of the scale, with light lines across.
    painter.setPen(scheme.onSurfaceVariant);
    const int labelWidth = plot.left() - axisGap;
    for (const auto& [y, value] : {std::pair{plot.top(), largest}, std::pair{plot.bottom(), 0.0}}) {
        painter.drawText(QRect(0, y - metrics.height() / 2, labelWidth, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, m_valueText(value));
    }
    painter.setPen(QPen(scheme.outlineVariant, 1));
    for (int step = 0; step <= 4; ++step) {
        // Multiplying before dividing keeps the quarters exact to a pixel: a height of 188 gives
        // offsets 0, 47, 94, 141 and 188.
        const int y = plot.top() + plot.height() * step / 4;
        painter.drawLine(plot.left(), y, plot.right(), y);
    }

    const double slot = double(plot.width()) / double(m_days.size());
    // A bar takes 70% of its slot within limits. In a plot 418 wide, seven days reach the maximum
    // of 36, ninety days get about 3.3, and a whole year is held at 1 so that bars stay visible.
    const double barWidth = std::clamp(slot * 0.7, 1.0, double(maximumBarWidth));
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.primary);
    for (std::size_t index = 0; index < m_days.size(); ++index) {
        // A negative day gets a bar of no height, and a largest value of 0 is never divided by.
        // Sales of 50 against a largest of 200 fill a quarter of the plot.
        const double fraction = largest > 0 ? std::max(0.0, m_days[index].sales) / largest : 0;
        const double height = plot.height() * fraction;
        const double left = plot.left() + slot * double(index) + (slot - barWidth) / 2;
        painter.drawRect(QRectF(left, plot.bottom() - height, barWidth, height));
    }

    // The first, last and middle day under their bars, kept inside the chart; a label that
    // would touch one already drawn is left out.
    painter.setPen(scheme.onSurfaceVariant);
    // The order is the priority: the middle day comes last, so it is the one to give way when
    // space is short. Seven days yield the indices 0, 6 and 3.
    std::vector<std::size_t> labelled{0};
    if (m_days.size() > 1)
        labelled.push_back(m_days.size() - 1);
    if (m_days.size() > 2)
        labelled.push_back(m_days.size() / 2);
    std::vector<QRect> drawn;
    for (const std::size_t index : labelled) {
        const QString text = QString::fromStdString(m_days[index].day);
        const int textWidth = metrics.horizontalAdvance(text);
        const int centre = int(plot.left() + slot * (double(index) + 0.5));
        // A label 70 wide centred at 446 would start at 411 and overrun a 480 wide chart; the
        // clamp moves it to 410.
        const int left = std::clamp(centre - textWidth / 2, plot.left(), width() - textWidth);
        const QRect box(left, plot.bottom() + axisGap / 2, textWidth, metrics.height());
        // Only the tested box is widened, not the stored one, so the gap between two labels is
        // counted once.
        const QRect spaced = box.adjusted(-labelGap, 0, labelGap, 0);
        if (std::ranges::any_of(drawn,
                                [&](const QRect& other) { return other.intersects(spaced); }))
            continue;
        painter.drawText(box, Qt::AlignCenter, text);
        drawn.push_back(box);
    }
}

bool SalesChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int index = dayAt(help->pos());
        if (index < 0) {
            // Off the bars any open tooltip is closed, and ignoring the event lets Qt offer it to
            // the parent widget.
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const DaySales& day = m_days[std::size_t(index)];
        QToolTip::showText(
            help->globalPos(),
            QString::fromStdString(day.day) + QStringLiteral(": ") + m_valueText(day.sales), this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace brovana
