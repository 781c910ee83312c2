#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QFrame;
class QVBoxLayout;

namespace brovana::ui {

// A sheet that rises from the bottom edge of the view holding `over` (overlayHost) over a dimmed
// backdrop: at most maxWidth wide and heightFraction of that view high. A click on the backdrop or
// Escape closes it. It deletes itself once closed.
class BottomSheet : public QWidget {
    Q_OBJECT
public:
    explicit BottomSheet(QWidget* over, int maxWidth = 560, double heightFraction = 0.88);
    ~BottomSheet() override;

    // A modal sheet is closed only by its owner (dismiss), never by the backdrop or Escape, and
    // the widgets behind it take no input while it is open. Set before open().
    void setModal(bool modal);

    QVBoxLayout* content() const { return m_content; }
    QFrame* panel() const { return m_panel; }
    void open();
    void dismiss();

signals:
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place();
    void releaseBackground();

    int m_maxWidth;
    double m_heightFraction;
    QFrame* m_panel;
    QVBoxLayout* m_content;
    bool m_dismissed = false;
    bool m_modal = false;
    QList<QPointer<QWidget>> m_disabled;
    // Where the keyboard focus was when the sheet opened; it goes back there when it closes.
    QPointer<QWidget> m_focusBefore;
};

} // namespace brovana::ui
