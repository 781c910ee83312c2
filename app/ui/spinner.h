#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace brovana::ui {

// A small turning arc that says "working"; it turns only while visible.
class Spinner final : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int diameter, QColor color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    QTimer* m_timer;
    int m_angle = 0;
};

} // namespace brovana::ui
