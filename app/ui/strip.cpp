/*
 * Fills a band with a background colour and sets an icon, a stretching text and trailing controls
 * on it in one row. setTone() stores both colours: the background serves the next paint, the
 * foreground colours the text at once and is handed to icons set later.
 */
#include "ui/strip.h"

#include "ui/elided_label.h"
#include "ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace brovana::ui {

Strip::Strip(QWidget* parent)
    : QFrame(parent)
    , m_background(Qt::white)
    , m_foreground(Qt::black)
    , m_icon(new QLabel)
    , m_text(new ElidedLabel)
    , m_layout(new QHBoxLayout(this)) {
    m_layout->setContentsMargins(14, 4, 8, 4);
    m_layout->setSpacing(10);
    m_icon->setFixedSize(18, 18);
    m_layout->addWidget(m_icon);
    m_layout->addWidget(m_text, 1);
    setMinimumHeight(38);
}

void Strip::setTone(const QColor& background, const QColor& foreground) {
    m_background = background;
    m_foreground = foreground;
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(foreground.name()));
    update();
}

// The pixmap is made with the foreground of this moment, so call setTone() first and set the icon
// again after a change of tone.
void Strip::setIcon(std::string_view iconName) {
    m_icon->setPixmap(icon(iconName, m_foreground).pixmap(QSize(18, 18)));
}

void Strip::setText(const QString& text) {
    m_text->setFullText(text);
}

QString Strip::text() const {
    return m_text->fullText();
}

void Strip::addTrailing(QWidget* widget) {
    m_layout->addWidget(widget);
}

void Strip::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Filled before the base class paints, or the fill would cover the frame.
    painter.fillRect(rect(), m_background);
    QFrame::paintEvent(event);
}

} // namespace brovana::ui
