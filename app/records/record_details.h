#pragma once

#include "core/json.h"

#include <QDialog>
#include <QWidget>
#include <string_view>

class QToolButton;
class QVBoxLayout;

namespace brovana {

// Keys whose values are secrets and never shown, at any depth.
bool isHiddenKey(std::string_view key);

// Read-only view of one record: one item per shown entry, in the record's order. Plain values show
// their humanized key above selectable text; lists and maps are collapsible items, collapsed at
// first, whose content is built when first opened. Every item has the object name
// "record-details-entry" and its key in the property "key".
class RecordDetails final : public QWidget {
    Q_OBJECT
public:
    explicit RecordDetails(const Json& record, QWidget* parent = nullptr);
};

// One list or map entry of RecordDetails: a toggle ("record-details-toggle") showing the
// humanized key and "N records" or "Details", over a body made on first expansion.
class RecordDetailsGroup final : public QWidget {
    Q_OBJECT
public:
    RecordDetailsGroup(std::string_view key, Json value, QWidget* parent = nullptr);
    bool expanded() const;
    void setExpanded(bool expanded);

private:
    void build();

    Json m_value;
    QToolButton* m_toggle;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
    bool m_built = false;
};

// The details dialog: the record's title (or the title given), its RecordDetails in a scrolling
// area 650 pixels wide, then the record's actions (when given, placed in the dialog) and a "Close"
// button. It shows the record as it was when opened.
class RecordDetailsDialog final : public QDialog {
    Q_OBJECT
public:
    explicit RecordDetailsDialog(const Json& record, QWidget* parent = nullptr,
                                 QWidget* actions = nullptr, const QString& title = {});
};

} // namespace brovana
