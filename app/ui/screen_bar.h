#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace brovana::ui {

// The title bar of a screen pushed over another: a back button ("screen-back", tooltip "Back"),
// the title ("screen-title") and trailing actions on the right.
class ScreenBar final : public QFrame {
    Q_OBJECT
public:
    explicit ScreenBar(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // Appends a control at the right end.
    void addTrailing(QWidget* widget);
    QToolButton* backButton() const { return m_back; }

signals:
    void backRequested();

private:
    QToolButton* m_back;
    QLabel* m_title;
    QHBoxLayout* m_layout;
};

} // namespace brovana::ui
