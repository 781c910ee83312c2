#pragma once

#include "core/json.h"
#include "records/row_list.h"

#include <QWidget>
#include <memory>
#include <string>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace brovana {

class NativeWorkspace;
class RecordCards;
class RecordCommands;
class RecordTable;
class RecordsToolbar;

// A view that lays out a page's rows by itself in place of the table and cards (the service
// boards); it is given the rows after every filter whenever there is at least one.
class RecordsBoard : public QWidget {
public:
    using QWidget::QWidget;
    virtual void setRows(const Json& rows) = 0;
};

// The records of the workspace's current page: the toolbar, the page's own buttons (check in and
// out on attendance pages, rider availability), then the record table on a window wider than 840
// pixels or the record cards on a narrower one, or the empty state when no record passes; the
// paging row of the customer listings under them. Rebuilt from the workspace on every change;
// opening a record shows its details dialog with its row actions (a restaurant opens its guest
// menu).
class RecordsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideWidth = 840;

    // `wide` is the starting width class; the view follows its window's width once shown.
    RecordsView(NativeWorkspace& workspace, bool wide, QWidget* parent = nullptr);

    // Derives the rows afresh from the workspace and shows them.
    void render();
    // Shows the rows on this board (made a child of the view) instead of the table and cards.
    void setBoard(RecordsBoard* board);
    // The rows on screen, after every filter.
    const RowList& rows() const { return *m_rows; }
    bool wide() const { return m_wide; }
    void openDetails(const Json& record);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateWidth();
    void showEmptyState(const std::string& pageTitle);
    void turnCustomerPage(int step);
    QWidget* buildPageButtons();

    NativeWorkspace& m_workspace;
    // Shared with the table, the cards and a running export, which writes them on another
    // thread.
    std::shared_ptr<const RowList> m_rows = std::make_shared<const RowList>();
    bool m_wide;
    std::string m_emptyTitle;
    RecordCommands* m_commands;
    RecordsToolbar* m_toolbar;
    QPushButton* m_checkIn = nullptr;
    QPushButton* m_checkOut = nullptr;
    QPushButton* m_riderAvailability = nullptr;
    QWidget* m_pageButtons;
    QWidget* m_empty = nullptr;
    RecordTable* m_table;
    RecordCards* m_cards;
    RecordsBoard* m_board = nullptr;
    QWidget* m_pager;
    QLabel* m_pagerText;
    QToolButton* m_pagerPrevious;
    QToolButton* m_pagerNext;
    QVBoxLayout* m_layout;
};

} // namespace brovana
