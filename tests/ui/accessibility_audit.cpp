/*
 * Walks Qt's accessibility tree depth first from a widget and lists the visible interactive
 * controls without an accessible name, described so that a failing test can point to them.
 */
#include "accessibility_audit.h"

#include <QAccessible>
#include <QWidget>

namespace brovana::test {

namespace {

// Roles outside this list, such as plain labels, are not reported, but the walk still goes through
// them to their children.
bool needsName(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
        return true;
    default:
        return false;
    }
}

QString describe(const QAccessibleInterface& control) {
    const QObject* object = control.object();
    if (!object)
        return QStringLiteral("(no object)");
    const QObject* parent = object->parent();
    return QStringLiteral("%1 '%2' in '%3'")
        .arg(QString::fromLatin1(object->metaObject()->className()), object->objectName(),
             parent ? parent->objectName() : QString());
}

void collect(QAccessibleInterface* node, QStringList& unnamed) {
    // Returning here skips the whole subtree, so controls inside an invisible container are not
    // reported.
    if (!node || node->state().invisible)
        return;
    // A name made only of spaces counts as empty.
    if (needsName(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << describe(*node);
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), unnamed);
}

} // namespace

QStringList unnamedControls(QWidget* root) {
    QStringList unnamed;
    collect(QAccessible::queryAccessibleInterface(root), unnamed);
    return unnamed;
}

} // namespace brovana::test
