#pragma once

#include "core/json.h"
#include "records/commands/row_actions.h"
#include "records/forms/record_form.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <optional>
#include <string>

namespace brovana {

class NativeWorkspace;
struct NativePage;

// The outlet's settings in the page data ({} when absent or not an object).
Json settingsOf(const Json& pageData);
// What a settings page shows: for each of its fields in order, the field's key (as JSON text when
// it is not text) with the settings' value for it.
Json settingsDetails(const NativePage& page, const Json& pageData);

// Whether the page offers "Add new": resource and staff pages; support pages when the user has
// outlets or the page has a command; any other page with a command.
bool addsRecords(const NativePage& page, bool hasOutlets);

// The record pages' changes as forms and commands, without widgets: the Add and Edit forms of
// each page kind, the generic action (a form, then a command), the row actions, taking a
// payment, ticket replies and the records view's attendance and rider buttons. Forms open through
// `open`; every change goes through the workspace's command path (or, for staff and tickets,
// its change sender). Each operation ends when its form closes; failures stay in the form.
class RecordCommands final : public QObject {
    Q_OBJECT
public:
    RecordCommands(NativeWorkspace& workspace, OpenForm open, QObject* parent = nullptr);

    // The Add form of the current page (no record) or the Edit form of a record (resource and
    // staff pages; other kinds ignore the record).
    QCoro::Task<void> edit(std::optional<Json> record = std::nullopt);
    // Opens a form titled `title`; when saved, sends `command` with the values plus `extra`,
    // then shows the notice `title` + " saved.".
    QCoro::Task<void> action(std::string title, std::string command, Json fields,
                             Json extra = Json::object(), Json initial = Json::object());
    // Runs one of rowActions(record).
    QCoro::Task<void> perform(RowAction action, Json record);
    // The "Collect" form of an order; sends "order.pay" with one payment of `amount`.
    QCoro::Task<void> payOrder(Json order, double amount);
    // "Reply to ticket" / "Resolve ticket", sent to "/api/support".
    QCoro::Task<void> replyToTicket(Json ticket, bool resolve);
    // The "Edit settings" form of a settings page: its fields over the outlet's settings, sent
    // as "settings.save" with the page's category.
    QCoro::Task<void> editSettings();
    // The records view's buttons: "Check in" / "Check out" ("attendance.check") and "Update
    // availability" ("rider.availability").
    QCoro::Task<void> checkAttendance(bool checkIn);
    QCoro::Task<void> updateRiderAvailability();

    std::vector<RowAction> rowActions(const Json& record) const;

private:
    QCoro::Task<void> addForm();
    QCoro::Task<void> editResource(std::optional<Json> record);
    QCoro::Task<void> editStaff(std::optional<Json> record);
    QCoro::Task<void> createTicket();
    // Opens a form through the opener, with the lookup lists its fields take choices from; its
    // save step makes the change.
    QCoro::Task<void> openForm(RecordFormRequest request);

    QPointer<NativeWorkspace> m_workspace;
    OpenForm m_open;
};

} // namespace brovana
