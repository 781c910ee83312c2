#pragma once

#include <QWidget>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace brovana {

class DateRangeBar;
class NativeWorkspace;
class ReportPage;
class ReportTable;
struct NativePage;
namespace ui {
class Card;
}

// The view of a page of kind "report": the note, the date range, "Export N rows", a progress
// bar while the report is computed, and the rows in a scrolling table or "No report records".
// Object names: "report-page", "report-note", "report-export", "report-progress",
// "report-table", "report-empty", "report-waiting", "report-error". Follows its window's width:
// on a narrow window the date range takes two lines.
class ReportPageView final : public QWidget {
    Q_OBJECT
public:
    ReportPageView(NativeWorkspace& workspace, const NativePage& page, QWidget* parent = nullptr);

    ReportPage& controller() const { return *m_page; }

private:
    void render();
    void showRows();
    // Shows one of the waiting card, the table, the empty card and the error card.
    void showOnly(QWidget* content);

    NativeWorkspace& m_workspace;
    std::string m_pageId;
    ReportPage* m_page;
    QPushButton* m_export;
    DateRangeBar* m_dates;
    QProgressBar* m_progress;
    QWidget* m_waiting;
    ReportTable* m_table;
    QWidget* m_empty;
    ui::Card* m_errorCard;
    QLabel* m_error;
    const void* m_shownRows = nullptr;
};

} // namespace brovana
