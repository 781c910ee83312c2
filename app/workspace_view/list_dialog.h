#pragma once

#include <QDialog>
#include <vector>

class QDialogButtonBox;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace brovana {

// A dialog with a headline, a list of rows of a fixed width that scrolls when long, and a row of
// buttons with "Close". Its parts are named after `prefix`: "<prefix>-close" and "<prefix>-none".
class ListDialog : public QDialog {
    Q_OBJECT
protected:
    ListDialog(const QString& title, int listWidth, const QString& dialogName,
               const QString& prefix, QWidget* parent = nullptr);

    // A row of the list: a title, a muted subtitle under it and an optional trailing button.
    static QWidget* row(const QString& title, const QString& subtitle, QPushButton* trailing);
    // Replaces the rows of the list (a muted text when there are none and it is given).
    void setRows(const std::vector<QWidget*>& rows, const QString& whenEmpty = {});
    QDialogButtonBox* buttons() const { return m_buttons; }

    void showEvent(QShowEvent* event) override;

private:
    void fitListHeight();

    QVBoxLayout* m_list;
    QScrollArea* m_scroll;
    QDialogButtonBox* m_buttons;
    QString m_prefix;
};

} // namespace brovana
