#pragma once

#include <QWidget>

namespace brovana {

class NativeWorkspace;
class PromptPanel;
class RecordList;

// Restaurant discovery: a prompt panel that searches restaurant listings, and under it the
// listings found ("discovery-listings"). Follows the workspace's page data.
class DiscoveryPage final : public QWidget {
    Q_OBJECT
public:
    explicit DiscoveryPage(NativeWorkspace& workspace, QWidget* parent = nullptr);

    PromptPanel* panel() const { return m_panel; }
    RecordList* listings() const { return m_listings; }

private:
    void render();

    NativeWorkspace& m_workspace;
    PromptPanel* m_panel;
    RecordList* m_listings;
};

} // namespace brovana
