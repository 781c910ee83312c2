/*
 * Joins a search prompt to a list of results through the workspace's page data. The prompt's
 * handler returns only text for the panel; the search stores the listings in the workspace, and
 * render reads them back when the workspace signals a change.
 */
#include "pages/discovery_page.h"

#include "core/records.h"
#include "pages/listing_search.h"
#include "pages/prompt_panel.h"
#include "pages/record_list.h"
#include "workspace/native_workspace.h"

#include <QVBoxLayout>

namespace brovana {

DiscoveryPage::DiscoveryPage(NativeWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_panel(new PromptPanel(QStringLiteral("Search restaurant listings"),
                              QStringLiteral("City, restaurant or area"), QStringLiteral("Search"),
                              [workspace = QPointer<NativeWorkspace>(&workspace)](QString text) {
                                  // The search is a coroutine that may outlast the workspace, so
                                  // it gets a QPointer it can test after waiting.
                                  return searchListings(workspace, std::move(text));
                              }))
    , m_listings(new RecordList([&workspace](const Json& v) { return workspace.money(v); })) {
    setObjectName(QStringLiteral("discovery-page"));
    m_listings->setObjectName(QStringLiteral("discovery-listings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(m_panel);
    layout->addWidget(m_listings);
    connect(&m_workspace, &NativeWorkspace::changed, this, &DiscoveryPage::render);
    render();
}

void DiscoveryPage::render() {
    const Json& data = m_workspace.pageData();
    // Page data that is not an object, or has no "restaurants", gives an empty array, which hides
    // the list.
    const auto listed = data.is_object() ? data.find("restaurants") : data.end();
    const Json listings = listed != data.end() ? records(*listed) : Json::array();
    m_listings->setRecords(listings, "discovery");
    m_listings->setVisible(!listings.empty());
}

} // namespace brovana
