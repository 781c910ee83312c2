/*
 * Connects a text field, a button and an answer label to a prompt controller. A click or
 * Ctrl+Enter passes the field's text to the controller, whose change signal leads back to render,
 * which sets the button and the answer from the controller's state. Separately, the field's height
 * is refitted when its text changes, when it is shown and when its font changes.
 */
#include "pages/prompt_panel.h"

#include "ui/controls.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace brovana {

namespace {

constexpr int fewestLines = 2;
constexpr int mostLines = 5;

} // namespace

PromptPanel::PromptPanel(const QString& title, const QString& hint, const QString& buttonLabel,
                         PromptOperation operation, QWidget* parent)
    : ui::Card(parent, 20)
    , m_controller(new PromptController(std::move(operation), this))
    , m_buttonLabel(buttonLabel)
    , m_input(new QPlainTextEdit)
    , m_submit(ui::button(buttonLabel, "filled", QStringLiteral("prompt-submit")))
    , m_answer(ui::label({})) {
    setObjectName(QStringLiteral("prompt-panel"));
    body()->setSpacing(12);
    body()->addWidget(ui::label(title, "title"));

    m_input->setObjectName(QStringLiteral("prompt-input"));
    m_input->setAccessibleName(hint);
    m_input->setPlaceholderText(hint);
    // Tab moves the focus on to the button instead of typing a tab character into the field.
    m_input->setTabChangesFocus(true);
    m_input->installEventFilter(this);
    body()->addWidget(m_input);
    connect(m_input, &QPlainTextEdit::textChanged, this, &PromptPanel::fitInput);
    fitInput();

    m_submit->setAccessibleDescription(QStringLiteral("Ctrl+Enter"));
    body()->addWidget(m_submit, 0, Qt::AlignLeft);
    connect(m_submit, &QPushButton::clicked, this, &PromptPanel::submit);

    m_answer->setObjectName(QStringLiteral("prompt-answer"));
    m_answer->setWordWrap(true);
    // Answers can be any text, failure messages included, so markup in them is shown literally and
    // not interpreted.
    m_answer->setTextFormat(Qt::PlainText);
    m_answer->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_answer->setProperty("surface", QStringLiteral("panel"));
    m_answer->setContentsMargins(12, 10, 12, 10);
    body()->addWidget(m_answer);

    connect(m_controller, &PromptController::changed, this, &PromptPanel::render);
    render();
}

// The controller replaces its answer only when a run ends, so the previous answer stays visible
// while the next run is working.
void PromptPanel::render() {
    const bool working = m_controller->working();
    m_submit->setText(working ? QStringLiteral("Working\u2026") : m_buttonLabel);
    m_submit->setEnabled(!working);
    m_answer->setText(m_controller->answer());
    m_answer->setVisible(!m_controller->answer().isEmpty());
}

void PromptPanel::submit() {
    // The panel is the context of the connection, and the empty callback is there because the
    // result arrives through the changed signal.
    QCoro::connect(m_controller->submit(m_input->toPlainText()), this, [] {});
}

bool PromptPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_input) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // testFlag lets further modifiers through, so Ctrl+Shift+Enter submits too.
            if (enter && key->modifiers().testFlag(Qt::ControlModifier)) {
                if (m_submit->isEnabled())
                    submit();
                // The key is consumed even while the button is disabled, so the field never
                // handles Ctrl+Enter itself.
                return true;
            }
        }
        // The theme's font and padding are known once the field is shown.
        if (event->type() == QEvent::Show || event->type() == QEvent::FontChange)
            QMetaObject::invokeMethod(this, &PromptPanel::fitInput, Qt::QueuedConnection);
    }
    return ui::Card::eventFilter(watched, event);
}

// The field grows with its text from two lines to five, then scrolls.
void PromptPanel::fitInput() {
    int lines = 0;
    const QTextDocument* document = m_input->document();
    // A block is one paragraph and its layout counts the wrapped lines. A block not laid out yet
    // reports 0 and is taken as one line. Three paragraphs, one of them wrapped onto a second
    // line, make 4.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // An empty field still gets two lines, and nine lines of text get five.
    lines = std::clamp(lines, fewestLines, mostLines);
    // Frame and padding around the text area: as drawn once shown, estimated before.
    const int chrome = m_input->isVisible() ? m_input->height() - m_input->viewport()->height()
                                            : 2 * m_input->frameWidth() + 16;
    // The document's margin applies above and below the text, hence twice.
    const int text =
        lines * m_input->fontMetrics().lineSpacing() + int(2 * document->documentMargin());
    m_input->setFixedHeight(text + chrome);
}

} // namespace brovana
