/*
 * Draws a list of named values as text lines with a bar under each, scaled to the largest value.
 * setGroups stores the groups, rewrites the accessible description and asks for both a new layout
 * and a repaint. The size hint and the painting step through lines of the same lineHeight(), so
 * the widget asks for just the height it paints.
 */
#include "pages/breakdown_bars.h"

#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace brovana {

namespace {

constexpr int barHeight = 8;
constexpr int textToBar = 6;
constexpr int lineGap = 14;

} // namespace

BreakdownBars::BreakdownBars(ValueText valueText, QWidget* parent)
    : QWidget(parent)
    , m_valueText(std::move(valueText)) {
    setObjectName(QStringLiteral("overview-breakdown-bars"));
    setAccessibleName(QStringLiteral("Breakdown"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BreakdownBars::setGroups(std::vector<BreakdownGroup> groups) {
    m_groups = std::move(groups);
    QStringList lines;
    for (const auto& group : m_groups)
        lines << QString::fromStdString(group.name) + QStringLiteral(": ") +
                     m_valueText(group.value);
    setAccessibleDescription(lines.join(QStringLiteral("; ")));
    // The vertical policy is Fixed, so the height follows sizeHint(); the layout must be told that
    // the number of lines may have changed, as update() alone only repaints.
    updateGeometry();
    update();
}

int BreakdownBars::lineHeight() const {
    // With a font height of 16 a line takes 16 + 6 + 8 + 14 = 44 pixels, so three groups ask for
    // 132.
    return fontMetrics().height() + textToBar + barHeight + lineGap;
}

QSize BreakdownBars::sizeHint() const {
    // An empty list still takes the height of one line, so the widget doesn't collapse to nothing.
    return {320, std::max<int>(1, int(m_groups.size())) * lineHeight()};
}

QSize BreakdownBars::minimumSizeHint() const {
    return {160, sizeHint().height()};
}

void BreakdownBars::paintEvent(QPaintEvent*) {
    const auto scheme = ui::ColorScheme::brovana();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Starting from 0 keeps the largest value from being negative when all the groups are.
    double largest = 0;
    for (const auto& group : m_groups)
        largest = std::max(largest, group.value);
    const QFontMetrics metrics = fontMetrics();
    QFont strong = font();
    strong.setWeight(QFont::DemiBold);
    const int width = rect().width();
    int top = 0;
    for (const auto& group : m_groups) {
        const QString value = m_valueText(group.value);
        // Measured in the bold font the value is drawn with; the normal font would give too little
        // room and the name could run into it.
        const int valueWidth = QFontMetrics(strong).horizontalAdvance(value);
        const QRect textLine(0, top, width, metrics.height());
        painter.setPen(scheme.onSurface);
        painter.setFont(font());
        // The name ends 12 pixels before the value and is cut with an ellipsis there. The value
        // keeps its full width.
        painter.drawText(textLine.adjusted(0, 0, -valueWidth - 12, 0),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(QString::fromStdString(group.name), Qt::ElideRight,
                                            width - valueWidth - 12));
        painter.setFont(strong);
        painter.drawText(textLine, Qt::AlignRight | Qt::AlignVCenter, value);

        const QRectF track(0, top + metrics.height() + textToBar, width, barHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.primaryContainer);
        painter.drawRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
        const double fraction = barFraction(group.value, largest);
        if (fraction > 0) {
            QRectF bar = track;
            // A small share still shows as a full dot: at a width of 320 and a fraction of 0.01
            // the bar would be 3.2 pixels and is raised to 8, enough for both rounded ends. A
            // fraction of 0 draws only the track.
            bar.setWidth(std::max(double(barHeight), track.width() * fraction));
            painter.setBrush(scheme.primary);
            painter.drawRoundedRect(bar, barHeight / 2.0, barHeight / 2.0);
        }
        top += lineHeight();
    }
}

} // namespace brovana
