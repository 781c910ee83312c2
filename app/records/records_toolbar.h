#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace brovana {

// The bar above the records: the search field ("records-search"), the status filter
// ("records-status-filter", shown when there is a status to choose), "Add new" ("records-add",
// shown when the page can add records) and the count ("records-count"). On a narrow window the
// search field takes the first line on its own.
class RecordsToolbar final : public QWidget {
    Q_OBJECT
public:
    explicit RecordsToolbar(QWidget* parent = nullptr);

    // The search field belongs to one page: it starts empty whenever the page changes.
    void setPage(const std::string& pageId);
    // Shows the status choices (after "All statuses"), the chosen one and the row count.
    void setState(const std::vector<std::string>& statuses, const QString& chosen, int count);
    void setCompact(bool compact);
    // Shows "Add new", enabled or not.
    void setAdd(bool shown, bool enabled);

signals:
    void searchChanged(const QString& text);
    void statusChanged(const QString& status);
    void addRequested();

private:
    void arrange();

    std::string m_pageId;
    bool m_compact = false;
    QLineEdit* m_search;
    QComboBox* m_status;
    QPushButton* m_add;
    QLabel* m_count;
    QGridLayout* m_layout;
};

} // namespace brovana
