#pragma once

#include <QLineEdit>
#include <QString>
#include <string_view>

class QAbstractButton;
class QAction;
class QLabel;

namespace brovana::ui {

// What screen readers (and tests over the accessibility tree) need from every screen: each
// input has a name, each icon-only button the text of its tooltip as its name, and a navigation
// entry's default action opens its page. ui::iconButton names its button itself.

// A visible label that names an input: the label becomes the input's buddy, which screen readers
// announce as the input's name (also after the label's text changes).
QLabel* fieldLabel(const QString& text, QWidget* input, const char* textStyle = "title");

// An icon inside a text field. Qt draws it as a small button, which screen readers list: it is
// named `name`. The icon only decorates the field; see setIconTip for one that acts.
QAction* addFieldIcon(QLineEdit* field, std::string_view iconName,
                      QLineEdit::ActionPosition position, const QString& name);

// Sets the tooltip of an icon that acts (a field action or an icon-only button) and names its
// button with the same text.
void setIconTip(QAction* action, const QString& tip);
void setIconTip(QAbstractButton* button, const QString& tip);

// Marks a navigation entry as the current page or not: its look (style property "current") and,
// for screen readers, the description "Current page". Entries are plain buttons, not toggles, so
// their default accessible action ("Press") opens their page.
void markCurrentPage(QAbstractButton* entry, bool current);

} // namespace brovana::ui
