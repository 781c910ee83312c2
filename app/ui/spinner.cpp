/*
 * Paints a faint ring with a stronger arc over it and turns the arc by a timer. Each tick moves
 * m_angle and requests a repaint, while the show and hide events start and stop the ticking.
 */
#include "ui/spinner.h"

#include <QPainter>
#include <QTimer>

namespace brovana::ui {

Spinner::Spinner(int diameter, QColor color, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_timer(new QTimer(this)) {
    setFixedSize(diameter, diameter);
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Steps of 18 degrees every 40 ms make a full turn in 20 ticks, about 0.8 seconds.
        m_angle = (m_angle + 18) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(2.0, width() / 9.0);
    // The pen is centred on the outline, so the inset keeps the stroke inside the widget.
    const QRectF area = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    QColor track = m_color;
    track.setAlphaF(0.18);
    painter.setPen(QPen(track, pen));
    painter.drawEllipse(area);
    painter.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, counter-clockwise when positive; the minus sign
    // makes the arc turn clockwise.
    painter.drawArc(area, -m_angle * 16, 100 * 16);
}

void Spinner::showEvent(QShowEvent* event) {
    m_timer->start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace brovana::ui
