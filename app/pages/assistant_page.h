#pragma once

#include <QWidget>

namespace brovana {

class NativeWorkspace;
class PromptPanel;

// The assistant: a prompt panel whose question goes to the server with a summary of the outlet's
// figures.
class AssistantPage final : public QWidget {
    Q_OBJECT
public:
    explicit AssistantPage(NativeWorkspace& workspace, QWidget* parent = nullptr);

    PromptPanel* panel() const { return m_panel; }

private:
    PromptPanel* m_panel;
};

} // namespace brovana
