#include "ui/metric_card.h"

#include "ui/controls.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace brovana::ui {

MetricCard::MetricCard(const QString& caption, const QString& value, const QString& note,
                       std::string_view iconName, QWidget* parent)
    : Card(parent)
    , m_value(label(value, "headline")) {
    auto* top = new QHBoxLayout;
    top->addWidget(label(caption, "body-muted"), 1);
    top->addWidget(iconTile(iconName, 18));
    body()->addLayout(top);
    // A long amount wraps after its currency on a narrow card instead of being cut off.
    m_value->setWordWrap(true);
    body()->addWidget(m_value);
    if (!note.isEmpty())
        body()->addWidget(label(note, "caption"));
}

void MetricCard::setValue(const QString& value) {
    m_value->setText(value);
}

QString MetricCard::value() const {
    return m_value->text();
}

int metricCardWidth(int windowWidth) {
    constexpr int fullWidth = 210;
    if (windowWidth > 840)
        return fullWidth;
    return std::clamp((windowWidth - 44) / 2, 0, fullWidth);
}

} // namespace brovana::ui
