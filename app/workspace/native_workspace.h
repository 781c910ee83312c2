#pragma once

#include "core/json.h"
#include "model/native_page.h"
#include "sync/queued_mutation.h"
#include "workspace/page_data.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace brovana {

class ChangeRecovery;
class Clock;
class NativeCommands;
class OfflineCopyWriter;
class OfflineMutationQueue;
class PreferenceStore;
class SecureRandom;
class TovikApi;
class UserFolders;

// What the workspace of a signed-in user is built from. The session record is shared with the
// sign-in screen; the workspace replaces its content after each restaurant load and marks it
// withdrawn (expiresAt 0) after a 401 or 403. The configuration loader returns the decoded
// workspace configuration document and throws when it cannot be read. With the pending-change
// queue and a random source the workspace makes the user's change sender (`commands`) and
// recovers its unconfirmed changes; `recovery` replaces that recovery when given. Files the
// pages write (backups, CSV exports) go to the documents folder of `folders`.
struct WorkspaceServices {
    TovikApi& api;
    std::shared_ptr<Json> session;
    PreferenceStore& preferences;
    const Clock& clock;
    std::function<Json()> configuration;
    OfflineMutationQueue* mutations = nullptr;
    SecureRandom* random = nullptr;
    ChangeRecovery* recovery = nullptr;
    std::optional<std::string> startPage = std::nullopt;
    const UserFolders* folders = nullptr;
};

// The state of the workspace screen, without widgets: the pages the user may open, the current
// page and outlet, the current page's data from the server or the saved offline copy, the busy
// page refresh, and the recovery of unconfirmed changes. Every load is numbered; only the latest
// one applies its result.
class NativeWorkspace final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds refreshInterval{25};

    explicit NativeWorkspace(WorkspaceServices services, QObject* parent = nullptr);
    ~NativeWorkspace() override;

    // Runs initialize without waiting for it and starts the refresh timer.
    void start();
    // Loads the configuration, chooses the outlet and the starting page, then loads it.
    QCoro::Task<void> initialize();
    // Loads the current page; a silent load keeps the progress and error as they are.
    QCoro::Task<void> load(bool silent = false);
    // Makes the page current and starts its load; ignored while busy or when already current.
    void navigate(const NativePage& target, bool remember = true);
    // Back navigation: false when there is nowhere to go back to (leave the workspace).
    bool goBack();
    QCoro::Task<void> switchOutlet(std::string outletId);
    // Asks the view to open the guest menu of the restaurant; it calls guestMenuClosed after.
    void openRestaurant(const Json& restaurant);
    void guestMenuClosed();
    // Asks the view to open "Split bill" for the order.
    void openSplitBill(const Json& order);
    // Marks the session withdrawn after a 401 or 403 of a change; the next load re-checks it.
    void invalidateAccess();

    bool can(std::string_view permission) const;
    std::string money(const Json& amount) const;
    void notify(const QString& text);
    static std::string title(const Json& record);
    // The lookup lists of a form with these fields: each page data member a field (or a field
    // of its rows) takes its choices from, the outlet's people as "users" and the usable outlets
    // as "outlets".
    Json sources(const Json& fields) const;
    // The outlet's people: the answer's "users", else the page data's, else none.
    Json people() const;
    Json outlets() const;
    Json resourceFields() const;
    std::string endpoint(const NativePage& page) const;
    const Clock& clock() const { return m_services.clock; }

    // The API client of this workspace (the offline-first facade in the application).
    TovikApi& api() const { return m_services.api; }
    // The sender of this user's changes, made at first use; null without a pending-change queue.
    NativeCommands* commands();

    // Makes an answer the current page's data (after a load, a command or a ticket action).
    void acceptAnswer(const Json& answer);
    // The same, sharing the answer: the page data derived from an answer is derived once and
    // shared by the pages that show it (the workspace of an outlet whose data did not change).
    void acceptAnswer(std::shared_ptr<const Json> answer);

    // The command path of the current page: refuses while the offline copy is shown, sends the
    // command with the page's revision through this user's change sender (to "/api/platform"
    // for platform and discovery pages, else to "/api/restaurant" with the current outlet),
    // keeps the session and the offline copy in step with the answer and makes it the page's
    // data. Answers the command's "result" record. Throws ApiException: a 401 or 403 also
    // invalidates access, a 409 also reloads the page. `busy` is true meanwhile.
    QCoro::Task<Json> command(std::string name, Json data);
    // Sends a change that is not a page command (the staff form, support tickets) through this
    // user's change sender, leaving `busy` as it is. Throws ApiException.
    QCoro::Task<Json> send(std::string path, Json body,
                           std::optional<std::string> outletId = std::nullopt);

    // Change recovery.
    QCoro::Task<void> refreshRecoveryCount();
    QCoro::Task<void> recoverChanges();
    // This user's unfinished and rejected changes for the current outlet, for review. Throws
    // ApiException.
    QCoro::Task<std::vector<QueuedMutation>> reviewEntries();
    // Acknowledges a rejected change, then counts the pending changes again. Throws
    // ApiException.
    QCoro::Task<void> acknowledgeRejection(std::string signature);

    // One firing of the refresh timer: skipped while the application is known to be in the
    // background, hidden or inactive (Qt's application state).
    void refreshTick();

    // Set by the record commands while a change is being sent.
    void setBusy(bool busy);
    void setPageIndex(int index);
    void setPageFilter(QString filter);
    void setSearchText(QString text);
    void setStatusFilter(QString status);
    void setDateRange(QDate from, QDate to);

    const WorkspaceServices& services() const { return m_services; }
    const Json& session() const { return *m_session; }
    const std::shared_ptr<Json>& sharedSession() const { return m_session; }
    const Json& configuration() const { return m_configuration; }
    const std::vector<NativePage>& pages() const { return m_pages; }
    const std::optional<NativePage>& page() const { return m_page; }
    const std::optional<std::string>& outletId() const { return m_outletId; }
    const Json& pageResponse() const { return *m_pageResponse; }
    const Json& pageData() const { return *m_pageData.data; }
    // The same with the outlet's people, for work on another thread: never changed, only
    // replaced.
    const PageData& sharedPageData() const { return m_pageData; }
    // Changes whenever pageData is replaced or cleared.
    int pageDataVersion() const { return m_pageDataVersion; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool offlineCopy() const { return m_offlineCopy; }
    const std::string& offlineNotice() const { return m_offlineNotice; }
    int pendingRecovery() const { return m_pendingRecovery; }
    bool recovering() const { return m_recovering; }
    const std::string& error() const { return m_error; }
    int loadNumber() const { return m_loadNumber; }
    int pageIndex() const { return m_pageIndex; }
    const std::vector<std::string>& history() const { return m_history; }
    const QString& pageFilter() const { return m_pageFilter; }
    const QString& searchText() const { return m_searchText; }
    const QString& statusFilter() const { return m_statusFilter; }
    QDate dateFrom() const { return m_dateFrom; }
    QDate dateTo() const { return m_dateTo; }
    const QTimer& refreshTimer() const { return *m_refreshTimer; }

signals:
    // Any of the state above changed.
    void changed();
    // A short transient notice for the bottom of the screen.
    void noticeRequested(const QString& text);
    // The guest menu of this restaurant should open over the workspace.
    void restaurantMenuRequested(const brovana::Json& restaurant);
    // "Split bill" should open for this order.
    void splitBillRequested(const brovana::Json& order);

private:
    std::string userId() const;
    bool hasOutlet() const { return m_outletId.has_value(); }
    std::vector<NativePage> allowedPages() const;
    void clearPageData();
    bool isLatest(int number) const { return number == m_loadNumber; }
    ChangeRecovery* recovery();
    // Shows the outlet's copy stored on this computer as the page's data while load number
    // `number` asks the server, when that copy was read by this user.
    QCoro::Task<void> showStoredCopy(int number, std::string outletId);
    // Shows, when load number `number` is still the latest, whether the offline copy it handed
    // to the writer could be saved.
    QCoro::Task<void> showCopyOutcome(int number, QCoro::Task<std::string> copying);
    // Starts a task that nobody waits for.
    void launch(QCoro::Task<void> task);

    WorkspaceServices m_services;
    std::shared_ptr<Json> m_session;
    Json m_configuration = Json::object();
    std::vector<NativePage> m_pages;
    std::optional<NativePage> m_page;
    std::optional<std::string> m_outletId;
    // Never null; an empty object when the page shows nothing.
    std::shared_ptr<const Json> m_pageResponse;
    PageData m_pageData;
    // The page data last derived, by source and answer, for the next page that shows the same
    // answer; dropped with the outlet.
    struct DerivedPageData {
        std::string source;
        std::shared_ptr<const Json> answer;
        PageData page;
    };
    std::optional<DerivedPageData> m_derived;
    int m_pageDataVersion = 0;
    bool m_loading = true;
    bool m_busy = false;
    bool m_offlineCopy = false;
    std::string m_offlineNotice;
    int m_pendingRecovery = 0;
    bool m_recovering = false;
    std::string m_error;
    int m_loadNumber = 0;
    int m_pageIndex = 0;
    std::vector<std::string> m_history;
    QString m_pageFilter;
    QString m_searchText;
    QString m_statusFilter;
    QDate m_dateFrom;
    QDate m_dateTo;
    // Qt's application state; unknown without a GUI application.
    std::optional<Qt::ApplicationState> m_applicationState;
    QTimer* m_refreshTimer;
    NativeCommands* m_commands = nullptr;
    std::unique_ptr<ChangeRecovery> m_commandsRecovery;
    // The outlets' offline copies, written behind the pages that show them.
    std::unique_ptr<OfflineCopyWriter> m_offlineCopies;
};

} // namespace brovana
