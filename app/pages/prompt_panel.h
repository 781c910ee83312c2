#pragma once

#include "pages/prompt_controller.h"
#include "ui/card.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace brovana {

// A card with a title, a text field of two to five lines and one button that runs the
// controller's operation on the entered text, then the answer as selectable text. The button
// reads "Working…" while the operation runs; Ctrl+Enter in the field submits as well.
// Object names: "prompt-panel", "prompt-input", "prompt-submit", "prompt-answer".
class PromptPanel final : public ui::Card {
    Q_OBJECT
public:
    PromptPanel(const QString& title, const QString& hint, const QString& buttonLabel,
                PromptOperation operation, QWidget* parent = nullptr);

    PromptController& controller() const { return *m_controller; }
    QPlainTextEdit* input() const { return m_input; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void fitInput();
    void submit();

    PromptController* m_controller;
    QString m_buttonLabel;
    QPlainTextEdit* m_input;
    QPushButton* m_submit;
    QLabel* m_answer;
};

} // namespace brovana
