#pragma once

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

class QCalendarWidget;
class QGridLayout;
class QPushButton;

namespace brovana {

class NativeWorkspace;

// The dates a report bound may take.
inline const QDate firstReportDate{2000, 1, 1};
inline const QDate lastReportDate{2100, 1, 1};

// "From: 2025-03-01", or "From: All dates" without a date.
QString boundText(const QString& name, QDate date);

// A calendar over firstReportDate..lastReportDate that starts at the given date (today when it
// has none). "OK" (or activating a day) accepts the chosen day; "Cancel" and Escape change
// nothing. Object names: "date-picker", "date-picker-calendar", "date-picker-ok",
// "date-picker-cancel".
class DatePickerDialog final : public QDialog {
    Q_OBJECT
public:
    DatePickerDialog(const QString& title, QDate start, QDate today, QWidget* parent = nullptr);
    QDate selectedDate() const;
    QCalendarWidget* calendar() const { return m_calendar; }

private:
    QCalendarWidget* m_calendar;
};

// The workspace's date range as two date buttons and "Clear dates": "report-date-from",
// "report-date-until" and "report-clear-dates". A button opens a DatePickerDialog and sets its
// bound to the picked day. Compact (on a narrow window), "Clear dates" goes to a second line,
// with the trailing widget (if any) at its end; otherwise the trailing widget ends the line.
class DateRangeBar final : public QWidget {
    Q_OBJECT
public:
    DateRangeBar(NativeWorkspace& workspace, QWidget* trailing = nullptr,
                 QWidget* parent = nullptr);

    // Shows the workspace's current bounds.
    void render();
    void setCompact(bool compact);

private:
    void pick(bool from);
    void arrange();

    NativeWorkspace& m_workspace;
    QPushButton* m_from;
    QPushButton* m_until;
    QPushButton* m_clear;
    QPointer<QWidget> m_trailing;
    QGridLayout* m_layout;
    bool m_compact = false;
};

} // namespace brovana
