#pragma once

#include <QWidget>
#include <string>

class QLabel;
class QPushButton;
class QScrollArea;

namespace brovana {

class LiveNativeDisplay;
struct CustomerOrderSummary;
namespace ui {
class ScreenBar;
}

// A live display on screen, in type large enough to read across a room: the title bar with the
// time of the last good refresh, "Refresh" and the full-screen switch (F11; Escape leaves full
// screen), the error line above the last good content, the restaurant's name, then the kitchen
// tickets with "Advance ticket", the queue board's "Now serving" and "Up next" tokens, or the
// customer display's record. Starts the display's polling when first shown and stops it when the
// view goes; the host usually makes the display a child of the view.
class LiveDisplayView final : public QWidget {
    Q_OBJECT
public:
    explicit LiveDisplayView(LiveNativeDisplay& display, QWidget* parent = nullptr);
    ~LiveDisplayView() override;

    LiveNativeDisplay& display() const { return m_display; }
    void toggleFullScreen();

signals:
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void renderBody();
    QWidget* kitchenBody();
    QWidget* queueBody();
    QWidget* customerBody();
    QWidget* customerOrderCard(const CustomerOrderSummary& order);
    void leaveFullScreen();

    LiveNativeDisplay& m_display;
    ui::ScreenBar* m_bar;
    QLabel* m_updated;
    QPushButton* m_refresh;
    QPushButton* m_fullScreen;
    QLabel* m_error;
    QScrollArea* m_scroll;
    std::string m_bodyKey;
    int m_columns = 0;
    bool m_started = false;
    bool m_madeFullScreen = false;
    Qt::WindowStates m_stateBeforeFullScreen;
};

} // namespace brovana
