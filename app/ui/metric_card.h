#pragma once

#include "ui/card.h"

#include <string_view>

class QLabel;

namespace brovana::ui {

// A card with one figure: an icon, a caption above, the value in large type, a note below.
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

} // namespace brovana::ui
