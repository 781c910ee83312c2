/*
 * Shows one prompt panel that fills the page edge to edge and sends whatever question it is given
 * to askAssistant. The callback holds the workspace through a QPointer, so a question asked after
 * the workspace is destroyed meets null, not a dangling reference.
 */
#include "pages/assistant_page.h"

#include "pages/assistant_question.h"
#include "pages/prompt_panel.h"
#include "workspace/native_workspace.h"

#include <QVBoxLayout>

namespace brovana {

AssistantPage::AssistantPage(NativeWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    , m_panel(new PromptPanel(QStringLiteral("Ask about your restaurant"),
                              QStringLiteral("Question"), QStringLiteral("Ask assistant"),
                              [workspace = QPointer<NativeWorkspace>(&workspace)](QString text) {
                                  return askAssistant(workspace, std::move(text));
                              })) {
    setObjectName(QStringLiteral("assistant-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
}

} // namespace brovana
