#include "ui/controls.h"

#include "ui/icons.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace brovana::ui {

QPushButton* button(const QString& text, const char* variant, const QString& objectName,
                    QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setProperty("variant", QString::fromLatin1(variant));
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QToolButton* iconButton(std::string_view iconName, const QString& tooltip,
                        const QString& objectName, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(icon(iconName, ColorScheme::brovana().onSurfaceVariant));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    return b;
}

QLabel* label(const QString& text, const char* textStyle, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    if (textStyle)
        l->setProperty("text-style", QString::fromLatin1(textStyle));
    return l;
}

QLabel* iconLabel(std::string_view iconName, int size, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFixedSize(size, size);
    l->setPixmap(icon(iconName, color).pixmap(QSize(size, size)));
    return l;
}

QFrame* iconTile(std::string_view iconName, int iconSize) {
    auto* tile = new QFrame;
    tile->setProperty("surface", QStringLiteral("tile"));
    const int padding = iconSize / 3;
    tile->setFixedSize(iconSize + 2 * padding, iconSize + 2 * padding);
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(iconLabel(iconName, iconSize, ColorScheme::brovana().onPrimaryContainer), 0,
                      Qt::AlignCenter);
    return tile;
}

void restyle(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

QString buttonText(const std::string& text) {
    return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace brovana::ui
