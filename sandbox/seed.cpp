/*
 * Builds a demo company as JSON and stores it. seedSandbox() gathers the platform and three
 * outlets in memory, each outlet's catalogue first and its operations and orders on top, then
 * writes them with accounts and device tokens in one transaction. appendHistoricalOrders() instead
 * works on an outlet already loaded and commits through the state. Both give OrderHistory a sink
 * that decides where its records go, and nextOrderNumber carries the numbering from one to the
 * other. Times are set relative to the clock at the moment of seeding.
 */
#include "sandbox/seed.h"

#include "core/records.h"
#include "core/time.h"
#include "sandbox/order_history.h"
#include "sandbox/password.h"
#include "sandbox/sandbox_state.h"

#include <chrono>

namespace brovana::sandbox {

namespace {

// Held in 64 bits because products of it outgrow an int: 60 days are 5,184,000,000 ms.
constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string iso(std::int64_t ms) {
    return isoUtcMillis(fromEpochMillis(ms));
}

// The first ten characters of the ISO text are its date, YYYY-MM-DD; payroll cuts this again to
// seven for YYYY-MM.
std::string day(std::int64_t ms) {
    return iso(ms).substr(0, 10);
}

// Indexing a missing collection creates a null, which becomes an array here. A value of another
// kind under that name would be replaced as well.
void push(Json& db, const char* collection, Json record) {
    Json& list = db[collection];
    if (!list.is_array())
        list = Json::array();
    list.push_back(std::move(record));
}

// The number decides first, whatever the day: 493 is 17 * 29 and comes out Cancelled because 17 is
// tested before 29. Otherwise only the last four orders of today stay open. With 11 orders today,
// indexes 7 to 10 give Served, Ready, Preparing and New, so the newest order is the least
// advanced.
std::string statusFor(std::int64_t number, int daysAgo, int indexInDay, int perDay) {
    if (number % 17 == 0)
        return "Cancelled";
    if (number % 29 == 0)
        return "Voided";
    if (daysAgo > 0 || indexInDay < perDay - 4)
        return "Completed";
    static const char* open[] = {"New", "Preparing", "Ready", "Served"};
    return open[(perDay - 1 - indexInDay) % 4];
}

// Day-to-day records of an outlet besides orders: cash drawers, bookings, stock and accounts.
void seedOperations(Json& db, const std::string& outletId, int days, std::int64_t now) {
    // Drops the four characters of "out-", so "out-main" gives "main" and ids read like
    // "cs-main-1". An outlet id shorter than four characters makes substr() throw.
    const std::string s = outletId.substr(4);
    // Both ends count, so 60 days give 61 cash sessions, from cs-main-1 for the oldest to
    // cs-main-61 for today.
    for (int d = days; d >= 0; --d) {
        // Each drawer opens ten hours before the present time of day and closes twelve hours
        // later. For d = 1 that is 34 and 22 hours ago; today's closing would lie ahead, so it is
        // left null.
        const std::int64_t open = now - d * kDayMs - 10 * 3600 * 1000LL;
        const std::string id = "cs-" + s + "-" + std::to_string(days - d + 1);
        const bool today = d == 0;
        // On past days where d is a multiple of 5 the count is 2140 against 2150 expected, which
        // is the difference of -10. Today's drawer is still open, so its count and difference are
        // null.
        push(db, "cashSessions",
             {{"id", id},
              {"status", today ? "Open" : "Closed"},
              {"openedAt", iso(open)},
              {"closedAt", today ? Json() : Json(iso(open + 12 * 3600 * 1000LL))},
              {"openedBy", "Chitra Cashier"},
              {"opening", 2000},
              {"expected", today ? 2000 : 2150},
              {"counted", today ? Json() : Json(d % 5 == 0 ? 2140 : 2150)},
              {"difference", today ? Json() : Json(d % 5 == 0 ? -10 : 0)}});
        // Odd days put 150 in and even days take 50 out, one hour after opening. The sign of the
        // amount and the reason hang on the same test and must change together.
        push(db, "cashMovements",
             {{"id", id + "-m1"},
              {"sessionId", id},
              {"amount", d % 2 ? 150 : -50},
              {"reason", d % 2 ? "Float top-up" : "Milk purchase"},
              {"at", iso(open + 3600000)}});
        // Day 0 passes the test too, so 60 days give 21 receipts and 5 days give two, for d = 3
        // and d = 0.
        if (d % 3 == 0)
            push(db, "stockMovements",
                 {{"id", "rcv-" + s + "-" + std::to_string(d)},
                  {"at", iso(open)},
                  {"ingredientId", "inv-rice"},
                  {"name", "Basmati Rice"},
                  {"type", "receive"},
                  {"delta", 20},
                  {"unit", "kg"},
                  {"cost", 120},
                  {"source", "purchase"}});
        // Multiples of 14 are Repairs and the weeks between are Utilities: d = 7 gives Utilities
        // at 1870, d = 14 gives Repairs at 1940.
        if (d % 7 == 0)
            push(db, "expenses",
                 {{"id", "exp-" + s + "-" + std::to_string(d)},
                  {"category", d % 14 ? "Utilities" : "Repairs"},
                  {"amount", 1800 + d * 10},
                  {"date", day(open)},
                  {"method", "cash"},
                  {"description", "Weekly expense"}});
    }
    const char* statuses[] = {"Booked", "Seated", "Cancelled", "No show", "Booked"};
    // Bookings lie half a day apart around the present: i = 0 is two days ago, i = 4 is now and i
    // = 9 is two and a half days ahead. The five statuses repeat once and do not depend on the
    // time.
    for (int i = 0; i < 10; ++i)
        push(db, "reservations",
             {{"id", "res-" + s + "-" + std::to_string(i + 1)},
              {"name", "Guest " + std::to_string(i + 1)},
              {"phone", "+91 90000 1" + std::to_string(1000 + i)},
              {"party", 2 + i % 5},
              {"start", iso(now + (i - 4) * kDayMs / 2)},
              {"status", statuses[i % 5]},
              {"notes", ""}});
    const char* waits[] = {"Waiting", "Notified", "Waiting", "Seated", "Cancelled"};
    // waits is indexed without a modulo, so the loop must not run past its five entries. Arrival
    // times go from 50 minutes ago for W1 to 10 minutes ago for W5.
    for (int i = 0; i < 5; ++i)
        push(db, "waitlist",
             {{"id", "wl-" + s + "-" + std::to_string(i + 1)},
              {"name", "Walk-in " + std::to_string(i + 1)},
              {"phone", "+91 90000 2" + std::to_string(1000 + i)},
              {"party", 2 + i},
              {"status", waits[i]},
              {"token", "W" + std::to_string(i + 1)},
              {"createdAt", iso(now - (5 - i) * 600000LL)}});
    // The loop above used W1 to W5, so this has to follow if its length changes.
    db["nextWaitlistToken"] = 6;
    push(db, "waiterRequests",
         {{"id", "wr-" + s + "-1"},
          {"tableId", "T3"},
          {"reason", "Water"},
          {"status", "Pending"},
          {"createdAt", iso(now - 300000)}});
    push(db, "waiterRequests",
         {{"id", "wr-" + s + "-2"},
          {"tableId", "T6"},
          {"reason", "Bill"},
          {"status", "Completed"},
          {"createdAt", iso(now - 3600000)}});
    // The visits are for the same two tables as the waiter requests. T3 opened 40 minutes ago,
    // ahead of its request of 5 minutes ago.
    push(db, "tableVisits",
         {{"id", "tv-" + s + "-1"},
          {"tableId", "T3"},
          {"status", "Open"},
          {"openedAt", iso(now - 2400000)}});
    push(db, "tableVisits",
         {{"id", "tv-" + s + "-2"},
          {"tableId", "T6"},
          {"status", "Open"},
          {"openedAt", iso(now - 1800000)}});
    // Ledger amounts carry their own sign beside the type: a credit is +500 here and the debit
    // below is -80. Keep the two in agreement.
    push(db, "walletLedger",
         {{"id", "wal-" + s + "-1"},
          {"at", iso(now - 5 * kDayMs)},
          {"customerId", "cus-1"},
          {"type", "credit"},
          {"amount", 500},
          {"reason", "Top-up"}});
    push(db, "walletLedger",
         {{"id", "wal-" + s + "-2"},
          {"at", iso(now - 2 * kDayMs)},
          {"customerId", "cus-2"},
          {"type", "debit"},
          {"amount", -80},
          {"orderId", ""},
          {"reason", "Order payment"}});
    // Variance is counted minus expected, so 6 counted against 7 gives -1, and a matching count
    // gives 0.
    push(db, "stocktakes",
         {{"id", "stk-" + s + "-1"},
          {"at", iso(now - 7 * kDayMs)},
          {"reason", "Weekly count"},
          {"lines", Json::array({{{"itemId", "inv-paneer"},
                                  {"name", "Paneer"},
                                  {"expected", 7},
                                  {"counted", 6},
                                  {"variance", -1}},
                                 {{"itemId", "inv-rice"},
                                  {"name", "Basmati Rice"},
                                  {"expected", 50},
                                  {"counted", 50},
                                  {"variance", 0}}})}});
    push(db, "wastage",
         {{"id", "wst-" + s + "-1"},
          {"itemId", "inv-milk"},
          {"quantity", 2},
          {"reason", "Spoiled"},
          {"at", iso(now - kDayMs)}});
    push(db, "receipts",
         {{"id", "rcv-" + s + "-r1"},
          {"vendorId", "ven-grocer"},
          {"itemId", "inv-rice"},
          {"quantity", 20},
          {"cost", 120},
          {"date", day(now - 3 * kDayMs)}});
    // The total is worked out by hand from the lines: 20 * 380 = 7600, and 10 * 560 = 5600 in the
    // order below. Changing a line means changing the total.
    push(db, "purchaseOrders",
         {{"id", "po-" + s + "-1"},
          {"vendorId", "ven-dairy"},
          {"vendorName", "Nandi Dairy"},
          {"status", "Draft"},
          {"total", 7600},
          {"lines", Json::array({{{"id", "pol-1"},
                                  {"itemId", "inv-paneer"},
                                  {"name", "Paneer"},
                                  {"quantity", 20},
                                  {"cost", 380},
                                  {"received", 0}}})}});
    push(db, "purchaseOrders",
         {{"id", "po-" + s + "-2"},
          {"vendorId", "ven-meat"},
          {"vendorName", "Coastal Meats & Seafood"},
          {"status", "Approved"},
          {"total", 5600},
          {"lines", Json::array({{{"id", "pol-2"},
                                  {"itemId", "inv-fish"},
                                  {"name", "Fish"},
                                  {"quantity", 10},
                                  {"cost", 560},
                                  {"received", 0}}})}});
    push(db, "supplierBills",
         {{"id", "spb-" + s + "-1"},
          {"vendorId", "ven-grocer"},
          {"vendorName", "Metro Wholesale Grocers"},
          {"amount", 12400},
          {"paidAmount", 0},
          {"date", day(now - 4 * kDayMs)},
          {"reference", "MWG-2291"},
          {"status", "Unpaid"}});
    push(db, "customerCreditBills",
         {{"id", "crb-" + s + "-1"},
          {"customerId", "cus-3"},
          {"customerName", "Kabir Mehta"},
          {"amount", 1850},
          {"paidAmount", 0},
          {"date", day(now - 6 * kDayMs)},
          {"reason", "Office lunch on account"},
          {"status", "Open"}});
    push(db, "payroll",
         {{"id", "pr-" + s + "-1"},
          {"staffId", "usr-cashier"},
          {"staffName", "Chitra Cashier"},
          {"month", day(now).substr(0, 7)},
          {"salary", 22000},
          {"paidAmount", 0},
          {"status", "Active"}});
    // Net is gross less the fee: 18450 - 332 = 18118.
    push(db, "bankSettlements",
         {{"id", "bst-" + s + "-1"},
          {"grossAmount", 18450},
          {"mdrFee", 332},
          {"netAmount", 18118},
          {"date", day(now - kDayMs)},
          {"channel", "Card"},
          {"bankRef", "HDFC-88121"}});
    push(db, "pettyCashVouchers",
         {{"id", "pcv-" + s + "-1"},
          {"amount", 250},
          {"date", day(now - 2 * kDayMs)},
          {"reason", "Courier"}});
    push(db, "checklists",
         {{"id", "chk-" + s + "-1"},
          {"kind", "opening"},
          {"tasks", Json::array({{{"label", "Switch on tandoor"}, {"checked", true}},
                                 {{"label", "Count float"}, {"checked", true}}})}});
    push(db, "handovers",
         {{"id", "hnd-" + s + "-1"},
          {"note", "Fish delivery expected at 11:00."},
          {"createdAt", iso(now - kDayMs)},
          {"createdByName", "Olivia Owner"}});
    push(db, "campaigns",
         {{"id", "cmp-" + s + "-1"},
          {"name", "Weekend thali"},
          {"body", "Veg thali at 299 this weekend!"},
          {"status", "Sent"}});
    // campaignId repeats the id built for the campaign above, so both have to change together.
    push(db, "notificationJobs",
         {{"id", "nj-" + s + "-1"},
          {"campaignId", "cmp-" + s + "-1"},
          {"status", "Delivered"},
          {"sent", 120}});
    push(db, "operatingHours",
         {{"id", "oph-" + s},
          {"schedule", Json::array({{{"day", "Monday"}, {"open", "11:00"}, {"close", "23:00"}}})}});
    push(db, "posDevices",
         {{"id", "dev-" + s + "-1"},
          {"name", "Counter 1"},
          {"ip", "192.168.1.20"},
          {"status", "Authorized"}});
    push(db, "audit",
         {{"id", "aud-" + s + "-1"},
          {"at", iso(now - kDayMs)},
          {"actorName", "Olivia Owner"},
          {"action", "settings.save"},
          {"summary", "settings save"}});
}

} // namespace

// Expects db to hold the catalogue already, since the order generator is given its menu. The clock
// is read once, so operations and orders are placed against the same moment.
void seedOrderHistory(Json& db, const std::string& outletId, int days, int perDay) {
    const std::int64_t now = nowMs();
    seedOperations(db, outletId, days, now);
    // The last argument comes from the outlet id alone, so repeated seeding within one run passes
    // the same value. std::hash may give another value under a different standard library.
    OrderHistory history(db["menu"], outletId,
                         static_cast<std::uint32_t>(std::hash<std::string>{}(outletId)));
    const OrderHistory::Sink sink = [&db](const char* collection, Json record) {
        push(db, collection, std::move(record));
    };
    std::int64_t number = 1;
    for (int d = days; d >= 0; --d) {
        // Must match the id that seedOperations() builds for the same day, as this is what ties an
        // order to its cash session.
        const std::string sessionId =
            "cs-" + outletId.substr(4) + "-" + std::to_string(days - d + 1);
        // Today gets half a day's orders plus four, so 14 per day gives 11 and even the outlet
        // with 3 per day gets 5, enough for the four open ones. On past days a pick of 0 takes two
        // off and a pick of 4 adds two.
        const int count = d == 0 ? perDay / 2 + 4 : perDay + history.pick(5) - 2;
        for (int i = 0; i < count; ++i) {
            // Orders are 25 minutes apart and run up to the present time of day: with 11 orders
            // the first is 275 minutes back and the last 25. The drawer opens 600 minutes back, so
            // up to 24 orders fall within its session.
            const std::int64_t at = now - d * kDayMs - (count - i) * 25 * 60 * 1000LL;
            history.add(number, at, statusFor(number, d, i, count), sessionId, sink);
            ++number;
        }
    }
    // One past the last number used, which is where appendHistoricalOrders() goes on.
    db["nextOrderNumber"] = number;
}

void seedSandbox(SandboxState& state) {
    // Kept until the end of the function, because the table tokens are read from it after the rows
    // are written.
    std::map<std::string, Json> scopes;
    scopes[kPlatformScope] = seedPlatformState();
    scopes[kPlatformScope]["outlets"] = seedOutlets();
    // Each outlet is paired with its usual number of orders per day.
    const std::pair<const char*, int> outlets[] = {
        {"out-main", 14}, {"out-harbour", 6}, {"out-old", 3}};
    for (const auto& [id, perDay] : outlets) {
        Json db = seedCatalog(id);
        // The std::string makes this compare text; two const char pointers would compare
        // addresses. This outlet gets 5 days of history and the others 60.
        seedOrderHistory(db, id, id == std::string("out-old") ? 5 : 60, perDay);
        db["revision"] = 1;
        scopes[id] = std::move(db);
    }

    Store& store = state.store();
    // Scopes, accounts and tokens share this transaction, so they are committed together at the
    // end.
    Transaction transaction(store.database());
    for (const auto& [scope, data] : scopes) {
        for (const auto& [key, value] : data.items()) {
            // A value that is not an array is stored whole under its key, while an array becomes
            // one row per record. An empty array therefore writes no row at all.
            if (!value.is_array()) {
                store.putScalar(scope, key, value);
                continue;
            }
            for (const Json& record : value)
                store.putRecord(scope, key, label(record.value("id", Json())), record);
        }
    }
    auto& hashes = state.secretHashes();
    // Looks up before hashing, because an argument to emplace() is evaluated even when the key is
    // already there. The map belongs to the state and outlives a reset, so each distinct secret is
    // hashed once. An empty secret is kept as an empty string.
    const auto hashed = [&hashes](const std::string& secret) {
        if (secret.empty())
            return std::string();
        auto it = hashes.find(secret);
        if (it == hashes.end())
            it = hashes.emplace(secret, hashSecret(secret)).first;
        return it->second;
    };
    for (const SeedAccount& seed : seedAccounts()) {
        Json profile = {{"id", seed.id},
                        {"name", seed.name},
                        {"email", seed.email},
                        {"role", seed.role},
                        {"active", true},
                        {"permissions", seed.permissions},
                        {"outletIds", seed.outletIds}};
        store.putAccount({profile, hashed(seed.password), hashed(seed.pin)});
    }
    // Tokens are stored under their SHA-256 text, as session cookies are. The same token gives the
    // same text, so it can serve as a key. The last pair names the outlet and the table, with the
    // table left blank for these two.
    store.putDeviceToken(sha256Hex("KITCHEN1"), "pairing", {"out-main", ""});
    store.putDeviceToken(sha256Hex("display-main"), "display", {"out-main", ""});
    for (const auto& [id, perDay] : outlets)
        for (const Json& table : scopes[id]["tables"])
            store.putDeviceToken(sha256Hex(label(table["qrToken"])), "table",
                                 {id, label(table["id"])});
    transaction.commit();
}

// Needs the outlet loaded in memory, menu included. Records collect there through the sink and
// reach the file only at the commit on the last line.
void appendHistoricalOrders(SandboxState& state, int count) {
    const std::string outletId = "out-main";
    ScopeData& db = state.scope(outletId);
    const std::int64_t now = nowMs();
    // Numbering starts at 1 when the outlet has no integer stored under this name.
    std::int64_t number = db.scalar("nextOrderNumber").is_number_integer()
                              ? db.scalar("nextOrderNumber").get<std::int64_t>()
                              : 1;
    // Taken before the loop raises number, so the batch is named after its first order and a later
    // batch gets another name.
    const std::string batch = std::to_string(number);
    OrderHistory history(db.list("menu"), outletId, 7u, true);
    const OrderHistory::Sink sink = [&db](const char* collection, Json record) {
        db.append(collection, std::move(record));
    };
    // Spread over the last 365 days, oldest first, all closed.
    const std::int64_t span = 365 * kDayMs;
    for (int i = 0; i < count; ++i) {
        // Starts 366 days back and moves forward in even steps. With count = 365 the steps are one
        // day and the last order is two days old; with count = 2 the orders lie 366 and 183.5 days
        // back. Multiplying before dividing keeps the steps from being rounded.
        const std::int64_t at = now - span + span * i / std::max(count, 1) - kDayMs;
        // The rule for 17 is the same as in statusFor(), but none are voided or left open. The
        // empty session id leaves these orders outside the seeded cash sessions.
        history.add(number, at, number % 17 == 0 ? "Cancelled" : "Completed", "", sink);
        ++number;
    }
    // Called once after the last order and with the same sink, so what it hands over is part of
    // the same commit.
    history.flushDailyMovements(batch, sink);
    // Has to be stored with the orders, or the next batch would reuse their numbers.
    db.setScalar("nextOrderNumber", number);
    db.raiseRevision();
    state.commit(db);
}

// The list is built on the first call and shared by later ones. Entries are filled by position and
// the first six fields are all plain strings, so a swapped pair would still compile. The order is
// id, email, name, role, password, pin, permissions, outlets.
const std::vector<SeedAccount>& seedAccounts() {
    static const std::vector<SeedAccount> accounts = {
        {"usr-owner",
         "owner@sandbox.test",
         "Olivia Owner",
         "restaurant_admin",
         "owner-pass-1",
         "135790",
         {},
         {"out-main", "out-harbour", "out-old"}},
        {"usr-cashier",
         "cashier@sandbox.test",
         "Chitra Cashier",
         "cashier",
         "cashier-pass-1",
         "246810",
         {"pos", "orders", "bills", "tables", "customers"},
         {"out-main", "out-harbour"}},
        {"usr-kitchen",
         "kitchen@sandbox.test",
         "Kiran Kitchen",
         "kitchen",
         "kitchen-pass-1",
         "112233",
         {"kitchen", "orders"},
         {"out-main"}},
        {"usr-waiter",
         "waiter@sandbox.test",
         "Wasim Waiter",
         "waiter",
         "waiter-pass-1",
         "445566",
         {"tables", "waiter", "pos", "orders", "reservations", "waitlist"},
         {"out-main"}},
        {"usr-rider",
         "rider@sandbox.test",
         "Ravi Rider",
         "rider",
         "rider-pass-1",
         "778899",
         {"rider"},
         {"out-main"}},
        {"usr-staff",
         "staff@sandbox.test",
         "Sita Staff",
         "staff",
         "staff-pass-1",
         "102030",
         {"pos", "orders"},
         {"out-main"}},
        {"usr-admin", "admin@sandbox.test", "Asha Admin", "superadmin", "admin-pass-1", "", {}, {}},
        {"usr-sales",
         "sales@sandbox.test",
         "Sanjay Sales",
         "sales_person",
         "sales-pass-1",
         "",
         {},
         {}},
        {"usr-team",
         "team@sandbox.test",
         "Tara Team",
         "team_member",
         "team-pass-1",
         "",
         {"leads", "restaurants"},
         {}},
        {"usr-support",
         "support@sandbox.test",
         "Sam Support",
         "support",
         "support-pass-1",
         "",
         {},
         {}},
        {"usr-guest", "guest@sandbox.test", "Gita Guest", "customer", "guest-pass-1", "", {}, {}},
    };
    return accounts;
}

} // namespace brovana::sandbox
