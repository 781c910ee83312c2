/*
 * Runs the workspace of a signed-in user: it picks an outlet and a starting page, moves between
 * pages, and keeps the data that the current page shows. initialize settles the outlet before the
 * pages, because which pages are allowed depends on having one, and then awaits the first load.
 * Navigation and outlet switches clear the old data, emit changed and load again. A server answer
 * enters through acceptAnswer, which derives the page's data once and shares it by pointer. The
 * session record is shared with its other holders, so permissions, outlets and the user id are
 * read from it afresh at each call.
 */
#include "workspace/native_workspace.h"

#include "api/api_paths.h"
#include "api/tovik_api.h"
#include "core/records.h"
#include "model/page_catalogue.h"
#include "platform/preference_store.h"
#include "sync/native_commands.h"
#include "workspace/commands_recovery.h"
#include "workspace/offline_copy_writer.h"
#include "workspace/page_data.h"
#include "workspace/starting_page.h"
#include "workspace/thread_pool.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace brovana {

namespace {

// Outlets the user can no longer work in.
bool isRetired(const Json& outlet) {
    const std::string status = label(atPath(outlet, "status"));
    return status == "Deleted" || status == "Archived";
}

// Request paths by source; the paged sources get the listing page appended.
struct Endpoint {
    std::string_view source;
    std::string_view path;
    bool paged = false;
};

// A source that is not listed falls back to restaurantPath in endpoint(). The array size must
// match the entries: a spare slot would have an empty source and answer a page without a source
// with an empty path.
constexpr std::array<Endpoint, 8> endpoints = {{
    {"platform", "/api/platform"},
    {"customer", "/api/customer/restaurants", true},
    {"customerOrders", "/api/customer/orders", true},
    {"support", "/api/support"},
    {"academy", "/api/academy"},
    {"integrations", "/api/integrations"},
    {"backup", "/api/backup"},
    {"discovery", "/api/platform/maps"},
}};

// One shared empty object stands in for "no data", so the page pointers can be dereferenced
// without a null check.
const std::shared_ptr<const Json>& emptyObject() {
    static const auto empty = std::make_shared<const Json>(Json::object());
    return empty;
}

// Members that name a record, in order of preference.
constexpr std::array<std::string_view, 7> titleKeys = {
    "name", "title", "subject", "invoiceId", "restaurant", "customerName", "id"};

// The page data members that fields (and the fields of their rows) look their choices up in:
// the first part of each "collection" or "source" path.
void collectLookupNames(const Json& value, std::set<std::string>& names) {
    if (value.is_array()) {
        for (const Json& entry : value)
            collectLookupNames(entry, names);
        return;
    }
    if (!value.is_object())
        return;
    for (const auto& [key, member] : value.items()) {
        // A "source" or "collection" that is not a string is no path, so it is walked like any
        // other member.
        if ((key == "collection" || key == "source") && member.is_string()) {
            const std::string& path = member.get_ref<const std::string&>();
            // "menu.items" gives "menu"; without a dot, find returns npos and the whole string is
            // kept.
            names.insert(path.substr(0, path.find('.')));
        } else {
            collectLookupNames(member, names);
        }
    }
}

std::set<std::string> lookupNames(const Json& fields) {
    std::set<std::string> names;
    collectLookupNames(fields, names);
    return names;
}

} // namespace

// The session is taken from m_services, not from the parameter, which has already been moved from;
// this relies on m_services being declared before m_session.
NativeWorkspace::NativeWorkspace(WorkspaceServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_session(m_services.session ? m_services.session : std::make_shared<Json>())
    , m_pageResponse(emptyObject())
    , m_pageData{emptyObject(), nullptr}
    , m_refreshTimer(new QTimer(this))
    , m_offlineCopies(std::make_unique<OfflineCopyWriter>(m_services.api.offlineCache())) {
    m_refreshTimer->setInterval(refreshInterval);
    connect(m_refreshTimer, &QTimer::timeout, this, &NativeWorkspace::refreshTick);
    // Without a GUI application the cast gives null and the state stays unknown, which refreshTick
    // treats as active.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_applicationState = application->applicationState();
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { m_applicationState = state; });
    }
}

NativeWorkspace::~NativeWorkspace() {
    // A load that compares its number from here on no longer counts as the latest.
    ++m_loadNumber;
    m_refreshTimer->stop();
}

void NativeWorkspace::start() {
    launch(initialize());
    m_refreshTimer->start();
}

QCoro::Task<void> NativeWorkspace::initialize() {
    // The workspace can be destroyed while the load is suspended, so the handler below checks this
    // pointer before it touches a member.
    QPointer<NativeWorkspace> self(this);
    try {
        const Json configuration = m_services.configuration ? m_services.configuration() : Json();
        m_configuration = configuration.is_object() ? configuration : Json::object();

        // The key ends in the user id, so users of the same computer each keep their own last
        // outlet.
        const auto remembered =
            m_services.preferences.string(std::string(preference_keys::outletPrefix) + userId());
        const Json usable = outlets();
        // The remembered outlet counts only while it is still usable; otherwise the first usable
        // one is taken, or none.
        const auto chosen = std::ranges::find_if(usable, [&remembered](const Json& outlet) {
            return remembered && label(atPath(outlet, "id")) == *remembered;
        });
        if (chosen != usable.end())
            m_outletId = label(atPath(*chosen, "id"));
        else if (!usable.empty())
            m_outletId = label(atPath(usable.front(), "id"));
        else
            m_outletId.reset();

        m_pages = allowedPages();
        const auto start =
            startingPage(m_pages, label(atPath(*m_session, "user.role")), m_services.startPage);
        if (start)
            m_page = m_pages[*start];
        emit changed();
        co_await load();
    } catch (const std::exception& failure) {
        if (!self)
            co_return;
        // m_loading starts as true, and a failure before load would otherwise leave the progress
        // showing and refreshTick skipping every tick.
        m_loading = false;
        m_error = failure.what();
        emit changed();
    }
}

void NativeWorkspace::navigate(const NativePage& target, bool remember) {
    if (m_busy || (m_page && m_page->id == target.id))
        return;
    // goBack passes remember as false, so that stepping back does not add the page being left to
    // the history.
    if (remember && m_page)
        m_history.push_back(m_page->id);
    m_page = target;
    clearPageData();
    m_error.clear();
    m_searchText.clear();
    m_statusFilter.clear();
    m_dateFrom = {};
    m_dateTo = {};
    m_pageIndex = 0;
    emit changed();
    launch(load());
}

bool NativeWorkspace::goBack() {
    if (m_history.empty())
        return false;
    // True tells the caller that the step was handled, so the workspace stays open while a change
    // is being sent; the history is kept for the next try.
    if (m_busy)
        return true;
    const std::string id = m_history.back();
    m_history.pop_back();
    // A remembered page that is no longer among the allowed ones is dropped from the history, and
    // the current page stays.
    const auto target = std::ranges::find(m_pages, id, &NativePage::id);
    if (target != m_pages.end())
        navigate(*target, false);
    else
        emit changed();
    return true;
}

QCoro::Task<void> NativeWorkspace::switchOutlet(std::string outletId) {
    if (m_busy || m_outletId == outletId)
        co_return;
    // The choice is stored before outletId is moved into the member below.
    m_services.preferences.setString(std::string(preference_keys::outletPrefix) + userId(),
                                     outletId);
    m_outletId = std::move(outletId);
    clearPageData();
    // The derived data belongs to the previous outlet and must not be reused for the new one.
    m_derived.reset();
    m_history.clear();
    emit changed();
    co_await load();
}

void NativeWorkspace::openRestaurant(const Json& restaurant) {
    emit restaurantMenuRequested(restaurant);
}

void NativeWorkspace::openSplitBill(const Json& order) {
    emit splitBillRequested(order);
}

void NativeWorkspace::guestMenuClosed() {
    launch(load());
}

// The write goes into the shared record, so its other holders see the expiry too. The derived data
// is dropped along with the page data, since it still holds the last answer.
void NativeWorkspace::invalidateAccess() {
    (*m_session)["expiresAt"] = 0;
    clearPageData();
    m_derived.reset();
    m_offlineCopy = false;
    m_pendingRecovery = 0;
    emit changed();
    m_services.api.invalidateOfflineAccess();
}

bool NativeWorkspace::can(std::string_view permission) const {
    return holdsPermission(atPath(*m_session, "user"), permission);
}

std::string NativeWorkspace::money(const Json& amount) const {
    return pageMoney(pageData(), amount);
}

void NativeWorkspace::notify(const QString& text) {
    emit noticeRequested(text);
}

std::string NativeWorkspace::title(const Json& record) {
    // The first member that is not null wins: {"subject": "Late", "id": 7} gives "Late". An empty
    // name still counts as present.
    for (const auto key : titleKeys) {
        const Json value = atPath(record, key);
        if (!value.is_null())
            return label(value);
    }
    return "Record";
}

Json NativeWorkspace::sources(const Json& fields) const {
    Json lookup = Json::object();
    // "users" and "outlets" are answered by people() and outlets() even if the page data has
    // members of those names; a name found nowhere is left out.
    for (const std::string& name : lookupNames(fields)) {
        if (name == "users")
            lookup[name] = people();
        else if (name == "outlets")
            lookup[name] = outlets();
        else if (const auto member = pageData().find(name); member != pageData().end())
            lookup[name] = *member;
    }
    return lookup;
}

Json NativeWorkspace::people() const {
    // Only null falls through to the next source; an empty "users" array in the answer is returned
    // as it is.
    const Json& responseUsers = valueAt(*m_pageResponse, "users");
    if (!responseUsers.is_null())
        return responseUsers;
    const Json& dataUsers = m_pageData.users ? *m_pageData.users : valueAt(pageData(), "users");
    return dataUsers.is_null() ? Json::array() : dataUsers;
}

Json NativeWorkspace::outlets() const {
    Json usable = Json::array();
    for (const auto& outlet : records(atPath(*m_session, "outlets")))
        if (!isRetired(outlet))
            usable.push_back(outlet);
    return usable;
}

Json NativeWorkspace::resourceFields() const {
    if (!m_page)
        return Json::array();
    return records(atPath(m_configuration, "resourceFields." + m_page->collection));
}

std::string NativeWorkspace::endpoint(const NativePage& page) const {
    // This page is told apart by its id, so it must be tested before the lookup by source.
    if (page.id == "platform/health")
        return "/api/platform/health";
    const auto match = std::ranges::find(endpoints, page.source, &Endpoint::source);
    if (match == endpoints.end())
        return restaurantPath;
    std::string path(match->path);
    // The index counts from 0 and the server's pages from 1: index 2 asks for "?page=3&limit=50".
    if (match->paged)
        path += "?page=" + std::to_string(m_pageIndex + 1) + "&limit=50";
    return path;
}

NativeCommands* NativeWorkspace::commands() {
    // The sender is a child of this object, which deletes it, and it keeps the user id read at
    // this first call.
    if (!m_commands && m_services.mutations && m_services.random)
        m_commands = new NativeCommands(m_services.api, *m_services.mutations, *m_services.random,
                                        userId(), this);
    return m_commands;
}

ChangeRecovery* NativeWorkspace::recovery() {
    if (m_services.recovery)
        return m_services.recovery;
    // The recovery refers to the sender, so commands() must have made one first. As a member it is
    // destroyed before the QObject base deletes the sender.
    if (!m_commandsRecovery && commands())
        m_commandsRecovery = std::make_unique<CommandsRecovery>(*m_commands);
    return m_commandsRecovery.get();
}

void NativeWorkspace::acceptAnswer(const Json& answer) {
    // The copy gets a new pointer, so it never matches the cached answer and is derived again.
    acceptAnswer(std::make_shared<const Json>(answer));
}

void NativeWorkspace::acceptAnswer(std::shared_ptr<const Json> answer) {
    std::string source = m_page ? m_page->source : std::string();
    // Answers are compared by pointer, not by content. The source counts too, because one answer
    // can yield different data for different pages.
    if (!m_derived || m_derived->answer != answer || m_derived->source != source) {
        // The answer of a large outlet takes a while to free: the pool does it.
        releaseInBackground(std::exchange(m_derived, std::nullopt));
        PageData page = pageDataFor(source, answer);
        m_derived = DerivedPageData{std::move(source), answer, std::move(page)};
    }
    releaseInBackground(std::exchange(m_pageResponse, std::move(answer)));
    // When the same derived data is already shown, the version stays put and views that watch it
    // need not rebuild. After clearPageData the pointers differ, so cached data is shown again
    // under a new version.
    if (m_pageData.data != m_derived->page.data) {
        m_pageData = m_derived->page;
        ++m_pageDataVersion;
    }
    emit changed();
}

void NativeWorkspace::refreshTick() {
    if (m_applicationState && *m_applicationState != Qt::ApplicationActive)
        return;
    if (m_busy || m_loading || !m_page)
        return;
    // Kitchen and delivery pages reload at each tick; other pages do so only while an offline copy
    // is shown or changes await recovery. The load is silent, so the progress does not flicker.
    const bool busyPage = m_page->kind == "kitchen" || m_page->kind == "delivery";
    if (busyPage || m_offlineCopy || m_pendingRecovery >= 1)
        launch(load(true));
}

void NativeWorkspace::setBusy(bool busy) {
    m_busy = busy;
    emit changed();
}

void NativeWorkspace::setPageIndex(int index) {
    // Negative values become 0. This only stores the index; fetching that listing page takes a
    // separate load.
    m_pageIndex = std::max(0, index);
    emit changed();
}

void NativeWorkspace::setPageFilter(QString filter) {
    m_pageFilter = std::move(filter);
    emit changed();
}

void NativeWorkspace::setSearchText(QString text) {
    m_searchText = std::move(text);
    emit changed();
}

void NativeWorkspace::setStatusFilter(QString status) {
    m_statusFilter = std::move(status);
    emit changed();
}

void NativeWorkspace::setDateRange(QDate from, QDate to) {
    m_dateFrom = from;
    m_dateTo = to;
    emit changed();
}

std::string NativeWorkspace::userId() const {
    return label(atPath(*m_session, "user.id"));
}

std::vector<NativePage> NativeWorkspace::allowedPages() const {
    const Json user = atPath(*m_session, "user");
    std::vector<NativePage> pages;
    for (auto& page : nativePages(m_configuration))
        if (page.allowed(user, hasOutlet()))
            pages.push_back(std::move(page));
    return pages;
}

// Emits nothing, so callers signal changed once their other state is set. m_derived is left alone,
// which lets navigate reuse it for a page with the same source and answer.
void NativeWorkspace::clearPageData() {
    m_pageData = {emptyObject(), nullptr};
    ++m_pageDataVersion;
    m_pageResponse = emptyObject();
}

void NativeWorkspace::launch(QCoro::Task<void> task) {
    // The context object only guards the callback: a suspended task can still resume after the
    // workspace is gone and has to check for that itself.
    QCoro::connect(std::move(task), this, [] {});
}

} // namespace brovana
