// export: the CSV of one outlet page's rows, as the "Export CSV" button writes it.
#include "cli/command_table.h"
#include "cli/commands/client_context.h"
#include "core/api_exception.h"
#include "core/records.h"
#include "model/page_catalogue.h"
#include "platform/clock.h"
#include "records/record_export.h"
#include "records/record_rows.h"
#include "reports/restaurant_report.h"
#include "sync/offline_first_api.h"
#include "sync/outlet_request.h"
#include "workspace/page_data.h"
#include "workspace/workspace_configuration.h"

#include <algorithm>

namespace brovana::cli {

namespace {

// Both refusals come before the client is opened, so a wrong page name costs no connection. The
// page is returned by value because the list it is found in is local.
NativePage outletPage(const std::string& pageId) {
    const std::vector<NativePage> pages =
        nativePages(readWorkspaceConfiguration(QStringLiteral(":/assets/workspace_config.json")));
    const auto page = std::ranges::find(pages, pageId, &NativePage::id);
    if (page == pages.end())
        throw UsageError("--page " + pageId + " is not a page of the workspace");
    // runExport fetches only the outlet's data, so pages with another source are refused.
    if (page->source != "restaurant")
        throw UsageError("--page " + pageId + " is not an outlet page");
    return *page;
}

// The rows the page's table shows: a report page's report over all dates, any other page's
// records; then the search text and status.
RowList pageTableRows(const NativePage& page, const PageData& pageData, const Json& user,
                      const RowFilters& filters) {
    if (page.kind == "report") {
        // The report is a temporary made here, so the row list has to own it. The user plays no
        // part in this branch.
        return filterRows(RowList::owning(restaurantReport(*pageData.data, page.collection)),
                          filters);
    }
    return pageRows(page, pageData, user, filters);
}

QCoro::Task<Document> runExport(const Invocation& invocation) {
    const NativePage page = outletPage(invocation.required("page"));
    const std::string outletId = invocation.required("outlet");
    auto client = co_await ClientContext::open(invocation.global);
    // Called for its exception. It also guarantees that session() holds a value when it is
    // dereferenced on the next line.
    client->userId();
    const Json user = atPath(*client->session(), "user");
    // Checked before the outlet is requested; the 403 goes with the exception into the error
    // document.
    if (!page.allowed(user, true))
        throw ApiException("This account may not open the page " + page.id + ".", 403);
    const std::shared_ptr<const Json> answer =
        co_await client->api().sharedRequest("/api/restaurant", outletRequest(outletId));
    // The client can be closed already, because the answer is held by its own shared pointer and
    // the folders live as long as the client object.
    co_await client->finish();

    RowFilters filters;
    filters.search = invocation.option("search").value_or("");
    filters.status = invocation.option("status").value_or("");
    const RowList rows = pageTableRows(page, pageDataFor(page.source, answer), user, filters);
    std::optional<ExportedFile> file;
    // With --out and no rows neither branch runs, so the result is a null path and 0 rows. The
    // second condition is needed because a plain else would send that case to the documents
    // folder. Without --out, exportRecords is called even for an empty list.
    if (const auto out = invocation.option("out"); out && !rows.empty())
        file = writeCsvFile(rows, QString::fromStdString(*out));
    else if (!out)
        file = exportRecords(rows, client->folders().documents(), page.id,
                             epochMillis(SystemClock().now()));
    // Like the button, an empty list writes no file.
    co_return Json{{"path", file ? Json(file->path.toStdString()) : Json()}, {"rows", rows.size()}};
}

} // namespace

Command exportCommand() {
    return {"export",
            "export --outlet ID --page PAGE_ID [--search TEXT] [--status STATUS] [--out FILE]",
            {"outlet", "page"},
            {"search", "status", "out"},
            runExport};
}

} // namespace brovana::cli
