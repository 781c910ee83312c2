/*
 * Cuts the shown text afresh from the stored full text on each text change or resize, so a label
 * that widens again regains its letters.
 */
#include "ui/elided_label.h"

#include <QFontMetrics>

namespace brovana::ui {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent) {
    // Ignored lets a layout make the label narrower than its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text) {
    m_fullText = text;
    setToolTip(text);
    refresh();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const {
    return QSize(0, QLabel::minimumSizeHint().height());
}

QSize ElidedLabel::sizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(m_fullText) + 2, QLabel::sizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refresh();
}

void ElidedLabel::refresh() {
    QLabel::setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, std::max(0, width())));
}

} // namespace brovana::ui
