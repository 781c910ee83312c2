/*
 * Paints a checkable button as a title with a track and a thumb, leaving input and the checked
 * state to QAbstractButton. Each paint reads the checked, focus and enabled states afresh and
 * takes its colours from the scheme, not from the style sheet. The size hints and the painting
 * share the track and gap constants.
 */
#include "ui/switch.h"

#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace brovana::ui {

namespace {

constexpr int trackWidth = 44;
constexpr int trackHeight = 24;
constexpr int gap = 16;

} // namespace

Switch::Switch(const QString& title, const QString& objectName, QWidget* parent)
    : QAbstractButton(parent) {
    setText(title);
    setObjectName(objectName);
    setAccessibleName(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize Switch::sizeHint() const {
    // A title 100 pixels wide asks for 100 + 16 + 44 + 8 = 168 pixels.
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return {textWidth + gap + trackWidth + 8, std::max(trackHeight + 16, fontMetrics().height())};
}

QSize Switch::minimumSizeHint() const {
    // Leaves the title 40 pixels; a longer one is wrapped when painted.
    return {trackWidth + gap + 40, trackHeight + 16};
}

void Switch::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = ColorScheme::brovana();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = rect();
    // QRect::right() is one less than the true edge: in a width of 200 the track runs from 152 to
    // 196. The 4 pixels left over are just what the focus ring needs, 3 of offset and half of its
    // 2-pixel pen.
    const QRectF track(area.right() - trackWidth - 3, (area.height() - trackHeight) / 2.0,
                       trackWidth, trackHeight);
    const QRect textArea(area.left(), area.top(), int(track.left()) - gap, area.height());
    painter.setPen(isEnabled() ? scheme.onSurface : scheme.outline);
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text());

    const bool on = isChecked();
    QColor trackColor = on ? scheme.primary : scheme.surfaceContainerHigh;
    QColor thumbColor = on ? scheme.onPrimary : scheme.outline;
    if (!isEnabled()) {
        trackColor.setAlpha(110);
        thumbColor.setAlpha(160);
    }
    if (hasFocus()) {
        painter.setPen(QPen(scheme.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-3, -3, 3, 3), trackHeight / 2.0 + 3,
                                trackHeight / 2.0 + 3);
    }
    painter.setPen(on ? Qt::NoPen : QPen(scheme.outline, 1.5));
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
    // The thumb is 18 wide when on and 14 when off. The side gaps of 3 and 5 equal the space above
    // and below it, so it sits evenly in the rounded end.
    const double diameter = on ? trackHeight - 6 : trackHeight - 10;
    const double x = on ? track.right() - 3 - diameter : track.left() + 5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumbColor);
    painter.drawEllipse(QRectF(x, track.center().y() - diameter / 2, diameter, diameter));
}

} // namespace brovana::ui
