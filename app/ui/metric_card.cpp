/*
 * Shows one figure and keeps it inside the card by choosing its font size from the card's width.
 * The constructor, setValue and resizeEvent all end in fitValue, because both the text and the
 * width decide the size.
 */
#include "ui/metric_card.h"

#include "ui/controls.h"
#include "ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace brovana::ui {

namespace {

constexpr int narrowWindow = 840;
constexpr int largestValueSize = 20;
constexpr int smallestValueSize = 13;

} // namespace

MetricCard::MetricCard(const QString& label, const QString& value, std::string_view iconName,
                       QWidget* parent)
    : Card(parent)
    , m_value(ui::label(value, "headline")) {
    setAccessibleName(label);
    m_value->setObjectName(QStringLiteral("metric-value"));
    // The value's width follows the card's (fitValue shrinks the text); its text at the largest
    // size must not hold the card, and the page, wider than a narrow window.
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* caption = ui::label(label, "body-muted");
    caption->setObjectName(QStringLiteral("metric-label"));
    body()->setSpacing(6);
    body()->addWidget(iconLabel(iconName, 24, ColorScheme::brovana().primary));
    body()->addWidget(m_value);
    body()->addWidget(caption);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    fitValue();
}

void MetricCard::setValue(const QString& value) {
    m_value->setText(value);
    fitValue();
}

void MetricCard::resizeEvent(QResizeEvent* event) {
    Card::resizeEvent(event);
    fitValue();
}

void MetricCard::fitValue() {
    const int room = contentsRect().width() - body()->contentsMargins().left() -
                     body()->contentsMargins().right();
    int size = largestValueSize;
    // Tries 20 down to 14 pixels and takes the first that fits; 13 is the fallback and is not
    // measured. The measured size and weight must match the style sheet set below, or the fit is
    // wrong.
    for (; size > smallestValueSize; --size) {
        QFont font = m_value->font();
        font.setPixelSize(size);
        font.setWeight(QFont::Bold);
        if (QFontMetrics(font).horizontalAdvance(m_value->text()) <= room)
            break;
    }
    m_value->setStyleSheet(QStringLiteral("font-weight: 700; font-size: %1px;").arg(size));
}

QString MetricCard::value() const {
    return m_value->text();
}

int metricCardWidth(int windowWidth) {
    constexpr int fullWidth = 210;
    if (windowWidth > narrowWindow)
        return fullWidth;
    // A window 360 wide gives 158, one of 30 gives -7 and so 0. From 464 upwards the result is the
    // full 210.
    return std::clamp((windowWidth - 44) / 2, 0, fullWidth);
}

} // namespace brovana::ui
