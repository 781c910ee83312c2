#pragma once

#include "pages/overview_summary.h"

#include <QWidget>
#include <functional>
#include <vector>

namespace brovana {

// The overview's breakdown drawn as one line per group: its name, its value, and under them a
// bar whose length is the value over the largest value (and at least over 1). Object name
// "overview-breakdown-bars"; the accessible description lists the groups and values.
class BreakdownBars final : public QWidget {
    Q_OBJECT
public:
    using ValueText = std::function<QString(double)>;

    explicit BreakdownBars(ValueText valueText, QWidget* parent = nullptr);
    void setGroups(std::vector<BreakdownGroup> groups);
    const std::vector<BreakdownGroup>& groups() const { return m_groups; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineHeight() const;

    ValueText m_valueText;
    std::vector<BreakdownGroup> m_groups;
};

} // namespace brovana
