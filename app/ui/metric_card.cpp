#include "ui/metric_card.h"

#include "ui/controls.h"
#include "ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace brovana::ui {

namespace {

constexpr int narrowWindow = 840;

} // namespace

MetricCard::MetricCard(const QString& label, const QString& value, std::string_view iconName,
                       QWidget* parent)
    : Card(parent)
    , m_value(ui::label(value, "headline")) {
    setAccessibleName(label);
    m_value->setObjectName(QStringLiteral("metric-value"));
    m_value->setStyleSheet(QStringLiteral("font-weight: 700;"));
    auto* caption = ui::label(label, "body-muted");
    caption->setObjectName(QStringLiteral("metric-label"));
    body()->setSpacing(6);
    body()->addWidget(iconLabel(iconName, 24, ColorScheme::brovana().primary));
    body()->addWidget(m_value);
    body()->addWidget(caption);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void MetricCard::setValue(const QString& value) {
    m_value->setText(value);
}

QString MetricCard::value() const {
    return m_value->text();
}

int MetricCard::widthFor(int windowWidth) {
    if (windowWidth > narrowWindow)
        return fullWidth;
    return std::clamp((windowWidth - 44) / 2, 0, fullWidth);
}

} // namespace brovana::ui
