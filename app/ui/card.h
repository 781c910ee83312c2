#pragma once

#include <QFrame>

class QVBoxLayout;

namespace brovana::ui {

// A white rounded surface with a thin border; content goes into body().
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr, int padding = 16);
    QVBoxLayout* body() const { return m_body; }

private:
    QVBoxLayout* m_body;
};

} // namespace brovana::ui
