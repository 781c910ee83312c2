#include "ui/screen_bar.h"

#include "ui/controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace brovana::ui {

ScreenBar::ScreenBar(const QString& title, QWidget* parent)
    : QFrame(parent)
    , m_back(iconButton("arrow-back", QStringLiteral("Back"), QStringLiteral("screen-back")))
    , m_title(label(title, "headline"))
    , m_layout(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("screen-bar"));
    setProperty("surface", QStringLiteral("white"));
    setAttribute(Qt::WA_StyledBackground);
    m_title->setObjectName(QStringLiteral("screen-title"));
    m_layout->setContentsMargins(8, 8, 12, 8);
    m_layout->setSpacing(8);
    m_layout->addWidget(m_back);
    m_layout->addWidget(m_title, 1);
    connect(m_back, &QToolButton::clicked, this, &ScreenBar::backRequested);
}

void ScreenBar::setTitle(const QString& title) {
    m_title->setText(title);
}

QString ScreenBar::title() const {
    return m_title->text();
}

void ScreenBar::addTrailing(QWidget* widget) {
    m_layout->addWidget(widget);
}

} // namespace brovana::ui
