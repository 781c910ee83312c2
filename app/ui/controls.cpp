/*
 * Builds the themed controls and holds small helpers for style, text and overlays. Looks are
 * chosen through dynamic properties such as "variant" that a style sheet matches, while icon and
 * divider colours are read from the colour scheme once, at creation. A control made without a
 * parent belongs to the caller until a layout or parent takes it.
 */
#include "ui/controls.h"

#include "ui/accessibility.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace brovana::ui {

QPushButton* button(const QString& text, const char* variant, const QString& objectName,
                    QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    // Style sheets match properties when a widget is polished, so a later change of this value
    // needs restyle().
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
    setIconTip(b, tooltip);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    return b;
}

QLineEdit* searchField(const QString& hint, const QString& objectName, bool clearable) {
    auto* field = new QLineEdit;
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setAccessibleName(hint);
    // The icon has to be added and named before the loop below, which calls every still nameless
    // button "Clear".
    addFieldIcon(field, "search", QLineEdit::LeadingPosition, QStringLiteral("Search"));
    if (clearable) {
        field->setClearButtonEnabled(true);
        // The one button left without a name is Qt's clear button.
        for (auto* button : field->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            if (button->accessibleName().isEmpty())
                button->setAccessibleName(QStringLiteral("Clear"));
    }
    return field;
}

QLabel* label(const QString& text, const char* textStyle, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    if (textStyle)
        l->setProperty("text-style", QString::fromLatin1(textStyle));
    return l;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    // The style sheet paints the line as a background, in place of the frame's own border.
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(ColorScheme::brovana().outlineVariant.name()));
    return line;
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
    // Whole-number division: an icon of 24 gets 8 on each side and a tile of 40, one of 22 gets 7
    // and a tile of 36.
    const int padding = iconSize / 3;
    tile->setFixedSize(iconSize + 2 * padding, iconSize + 2 * padding);
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(iconLabel(iconName, iconSize, ColorScheme::brovana().onPrimaryContainer), 0,
                      Qt::AlignCenter);
    return tile;
}

QWidget* overlayHost(QWidget* widget) {
    QWidget* window = widget->window();
    if (qobject_cast<QDialog*>(window))
        return window;
    QWidget* root = widget;
    // Climbs until the parent is the window: for a button in a page in a view in the window, the
    // result is the view.
    while (root->parentWidget() && root->parentWidget() != window)
        root = root->parentWidget();
    return root;
}

void restyle(QWidget* widget) {
    // Property selectors are evaluated again only by this unpolish and polish pair; update() then
    // repaints.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

QString buttonText(const std::string& text) {
    // "Tasks & Projects" becomes "Tasks && Projects", which Qt draws with a single "&".
    return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace brovana::ui
