#pragma once

#include <QColor>
#include <QString>
#include <string>
#include <string_view>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace brovana::ui {

// Small constructors for the themed controls; every control a person or a test acts on gets an
// object name.

// variant: "filled", "tonal", "outlined" or "text".
QPushButton* button(const QString& text, const char* variant, const QString& objectName,
                    QWidget* parent = nullptr);
// An icon-only button whose tooltip and accessible name are the given text.
QToolButton* iconButton(std::string_view iconName, const QString& tooltip,
                        const QString& objectName, QWidget* parent = nullptr);
// A search field without a visible label: its hint is also its accessible name. A search icon
// leads; with `clearable`, Qt's clear button trails. Both are named for screen readers.
QLineEdit* searchField(const QString& hint, const QString& objectName, bool clearable);
// textStyle: "display", "headline", "title", "body-muted", "caption", "overline", "error", "badge".
QLabel* label(const QString& text, const char* textStyle = nullptr, QWidget* parent = nullptr);
// A thin horizontal line between sections of a card or panel.
QFrame* divider(QWidget* parent = nullptr);
// A fixed-size picture of an icon in a colour of the theme.
QLabel* iconLabel(std::string_view iconName, int size, const QColor& color,
                  QWidget* parent = nullptr);
// An icon centred on a small rounded tile of the primary container colour.
QFrame* iconTile(std::string_view iconName, int iconSize);
// A page title or group name as button text: "&" is shown, not taken as a shortcut marker.
QString buttonText(const std::string& text);
// Repolishes a widget after one of its style properties changed.
void restyle(QWidget* widget);
// What sheets and dialogs opened from `widget` belong to: the dialog that holds it, else the view
// that fills its window and carries the theme (the window's child that holds it; the window
// itself when `widget` is the window).
QWidget* overlayHost(QWidget* widget);

} // namespace brovana::ui
