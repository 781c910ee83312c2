/*
 * Gives inputs, icons and navigation entries the names and descriptions that assistive technology
 * reads. For an action in a text field, the name has to go on the tool button drawn for it, so
 * both action helpers look that button up through the action.
 */
#include "ui/accessibility.h"

#include "ui/controls.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QToolButton>

namespace brovana::ui {

namespace {

// The buttons that show an action (a text field draws its actions as small buttons).
QList<QToolButton*> buttonsOf(QAction* action) {
    // The objects associated with an action include the field it was added to; the cast drops
    // that, and the defaultAction test keeps only buttons that present this very action.
    QList<QToolButton*> buttons;
    for (QObject* object : action->associatedObjects())
        if (auto* button = qobject_cast<QToolButton*>(object);
            button && button->defaultAction() == action)
            buttons << button;
    return buttons;
}

} // namespace

QLabel* fieldLabel(const QString& text, QWidget* input, const char* textStyle) {
    QLabel* shown = label(text, textStyle);
    shown->setBuddy(input);
    return shown;
}

QAction* addFieldIcon(QLineEdit* field, std::string_view iconName,
                      QLineEdit::ActionPosition position, const QString& name) {
    QAction* action =
        field->addAction(icon(iconName, ColorScheme::brovana().onSurfaceVariant), position);
    // The button exists only once addAction has run, so the naming comes after it.
    for (QToolButton* button : buttonsOf(action))
        button->setAccessibleName(name);
    return action;
}

void setIconTip(QAction* action, const QString& tip) {
    action->setToolTip(tip);
    for (QToolButton* button : buttonsOf(action))
        button->setAccessibleName(tip);
}

void setIconTip(QAbstractButton* button, const QString& tip) {
    button->setToolTip(tip);
    button->setAccessibleName(tip);
}

void markCurrentPage(QAbstractButton* entry, bool current) {
    entry->setCheckable(false);
    entry->setProperty("current", current);
    // The empty string clears the description left from when this entry was current.
    entry->setAccessibleDescription(current ? QStringLiteral("Current page") : QString());
    restyle(entry);
}

} // namespace brovana::ui
