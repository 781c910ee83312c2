#pragma once

#include <QFrame>

class QHBoxLayout;
class QVBoxLayout;
class QToolButton;

namespace brovana::ui {

class ElidedLabel;
class FlowLayout;

// The title bar of a screen pushed over another: a back button ("screen-back", tooltip "Back"),
// the title ("screen-title", cut with an ellipsis when it does not fit) and trailing actions on
// the right. When the actions would leave the title too little room they move to a row of their
// own under it, wrapping
// further when even that row is too narrow.
class ScreenBar final : public QFrame {
    Q_OBJECT
public:
    explicit ScreenBar(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // Appends a control at the right end.
    void addTrailing(QWidget* widget);
    QToolButton* backButton() const { return m_back; }
    // Whether the actions stand on a row of their own under the title.
    bool actionsWrapped() const { return m_wrapped; }

signals:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int actionsWidth() const;
    void placeActions();

    QToolButton* m_back;
    ElidedLabel* m_title;
    QWidget* m_actions;
    FlowLayout* m_actionsLayout;
    QHBoxLayout* m_top;
    QVBoxLayout* m_column;
    bool m_wrapped = false;
};

} // namespace brovana::ui
