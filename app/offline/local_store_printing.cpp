/*
 * Stores print jobs and tracks each from being added, through sending, to printed or failed. The
 * state lies in the columns of the row: sent_at for a send that may have reached the printer,
 * printed_at for a finished job, attempts and last_error for failures. A sender is expected to
 * call markSending before the job goes out and then either markPrinted or markPrintFailed. Jobs
 * without printed_at are what unprintedJobs hands out again.
 */
#include "offline/local_store.h"

#include <algorithm>

namespace brovana {

namespace {

// readJob picks these columns by position, so a change in their order must be made in both places.
constexpr const char* jobColumns =
    "id, outlet_id, kind, order_id, body, created_at, printer, document, attempts, last_error, "
    "sent_at IS NOT NULL, reprint, printed_at";

PrintJob readJob(const Statement& row) {
    PrintJob job{row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), row.text(5)};
    job.printer = row.optionalText(6);
    if (!row.isNull(7)) {
        const std::string_view text = row.textView(7);
        Json document = Json::parse(text.begin(), text.end(), nullptr, false);
        // A document that does not parse is left out, and the job still comes back with its text
        // body.
        if (!document.is_discarded())
            job.document = std::move(document);
    }
    job.attempts = row.integer(8);
    job.lastError = row.optionalText(9);
    job.sentBefore = row.integer(10) != 0;
    job.reprint = row.integer(11) != 0;
    job.printedAt = row.optionalText(12);
    return job;
}

} // namespace

// OR IGNORE skips a job that clashes with a stored one, so adding it again neither fails nor
// resets its attempts or printed state.
void LocalStore::addPrintJob(const PrintJob& job, Instant now) {
    Statement insert = m_connection->prepare(
        "INSERT OR IGNORE INTO print_jobs (id, outlet_id, kind, order_id, body, created_at, "
        "printer, document, reprint) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    insert.bind(1, job.id)
        .bind(2, job.outletId)
        .bind(3, job.kind)
        .bind(4, job.orderId)
        .bind(5, job.body)
        .bind(6, isoUtcMicros(now))
        .bindOptional(7, job.printer)
        .bindOptional(8, job.document ? std::optional<std::string>(job.document->dump())
                                      : std::nullopt)
        .bind(9, std::int64_t{job.reprint});
    insert.run();
}

std::vector<PrintJob> LocalStore::unprintedJobs() {
    // Ordered by the instant, not the text: the microsecond digits are written only when they
    // are not zero. Jobs of the same instant keep the order they were added in.
    Statement rows =
        m_connection->prepare(std::string("SELECT ") + jobColumns +
                              " FROM print_jobs WHERE printed_at IS NULL ORDER BY rowid");
    std::vector<std::pair<std::optional<Instant>, PrintJob>> dated;
    while (rows.step()) {
        PrintJob job = readJob(rows);
        dated.emplace_back(parseIsoDateTime(job.createdAt), std::move(job));
    }
    // An empty optional compares less than any instant, so jobs whose time cannot be parsed come
    // first. The sort must be stable to keep the rowid order among equal instants.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PrintJob> jobs;
    for (auto& [at, job] : dated)
        jobs.push_back(std::move(job));
    return jobs;
}

std::optional<PrintJob> LocalStore::printJob(const std::string& jobId) {
    Statement row = m_connection->prepare(std::string("SELECT ") + jobColumns +
                                          " FROM print_jobs WHERE id = ?1");
    row.bind(1, jobId);
    if (!row.step())
        return std::nullopt;
    return readJob(row);
}

void LocalStore::markPrinted(const std::string& jobId, Instant now) {
    m_connection->prepare("UPDATE print_jobs SET printed_at = ?1 WHERE id = ?2")
        .bind(1, isoUtcMicros(now))
        .bind(2, jobId)
        .run();
}

// Only the first send sets sent_at. It is what readJob later reports as sentBefore.
void LocalStore::markSending(const std::string& jobId, Instant now) {
    m_connection->prepare("UPDATE print_jobs SET sent_at = ?1 WHERE id = ?2 AND sent_at IS NULL")
        .bind(1, isoUtcMicros(now))
        .bind(2, jobId)
        .run();
}

void LocalStore::markPrintFailed(const std::string& jobId, const std::string& error,
                                 bool mayHaveReachedPrinter) {
    // The CASE has no ELSE, so sent_at becomes null when the job cannot have reached the printer,
    // and the next try does not count as a second send. Otherwise the earlier time stays.
    m_connection
        ->prepare("UPDATE print_jobs SET attempts = attempts + 1, last_error = ?1, "
                  "sent_at = CASE WHEN ?3 THEN sent_at END WHERE id = ?2")
        .bind(1, error)
        .bind(2, jobId)
        .bind(3, std::int64_t{mayHaveReachedPrinter})
        .run();
}

// A new printer starts with no failures counted against it. sent_at is kept, since the former
// printer may have received the job, and a printed job is left alone.
void LocalStore::assignPrinter(const std::string& jobId, const std::string& printer) {
    m_connection
        ->prepare("UPDATE print_jobs SET printer = ?1, attempts = 0, last_error = NULL "
                  "WHERE id = ?2 AND printed_at IS NULL")
        .bind(1, printer)
        .bind(2, jobId)
        .run();
}

} // namespace brovana
