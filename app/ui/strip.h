#pragma once

#include <QColor>
#include <QFrame>
#include <string_view>

class QHBoxLayout;
class QLabel;

namespace brovana::ui {

class ElidedLabel;

// A thin full-width band: an icon, one line of text (cut with an ellipsis) and trailing actions.
// Used for the status bar and the progress, offline and error strips.
class Strip : public QFrame {
    Q_OBJECT
public:
    explicit Strip(QWidget* parent = nullptr);

    void setTone(const QColor& background, const QColor& foreground);
    void setIcon(std::string_view iconName);
    void setText(const QString& text);
    QString text() const;
    // Appends a control after the text.
    void addTrailing(QWidget* widget);
    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    QColor m_foreground;
    QLabel* m_icon;
    ElidedLabel* m_text;
    QHBoxLayout* m_layout;
};

} // namespace brovana::ui
