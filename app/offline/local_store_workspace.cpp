// Stored workspaces of the local store: the server layer, local rows laid over it, and the
// decoded server layer held for the outlet in use.
#include "core/records.h"
#include "offline/local_store.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace brovana {

namespace {

// A server layer of more JSON text than this is read from the file each time instead of being
// held: decoded, a record takes about five times the memory of its text.
constexpr std::size_t heldTextLimit = std::size_t(32) << 20;

Json decode(std::string_view text) {
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

// Appends the (collection, id, position, data) rows of a query, and their texts when asked,
// leaving out rows whose data does not decode; false when it left out any.
bool readRows(Statement& rows, std::vector<RecordRow>& into,
              std::vector<std::string>* texts = nullptr) {
    bool complete = true;
    while (rows.step()) {
        // The view points into the current row and is valid only until the next step, so it is
        // decoded and copied within this pass.
        const std::string_view text = rows.textView(3);
        Json data = decode(text);
        if (data.is_discarded()) {
            complete = false;
            continue;
        }
        into.push_back({rows.text(0), rows.text(1), rows.integer(2), std::move(data)});
        // Added only for rows that were kept, so that texts[i] stays the text of into[i].
        if (texts)
            texts->emplace_back(text);
    }
    return complete;
}

std::size_t totalSize(const std::vector<std::string>& texts) {
    std::size_t size = 0;
    for (const std::string& text : texts)
        size += text.size();
    return size;
}

// The null character keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would
// give the same key.
std::string rowKey(const RecordRow& row) {
    std::string key = row.collection;
    key.push_back('\0');
    key.append(row.id);
    return key;
}

// Finds the row of a layer that has the key of a saved row: mostly the row at the same index,
// else the one found by key.
class LayerIndex {
public:
    // Keeps only a reference, so the rows must outlive the index and keep their ids and
    // collections while it is used.
    explicit LayerIndex(const std::vector<RecordRow>& layer)
        : m_layer(layer) {}

    std::optional<std::size_t> find(std::size_t index, const RecordRow& row) {
        // An answer in the stored order is matched here row by row and the map is never built.
        if (index < m_layer.size() && m_layer[index].id == row.id &&
            m_layer[index].collection == row.collection)
            return index;
        // Built once, at the first miss. If a record was put in front, the saved row at index 1 is
        // not the layer's row 1, and the map finds it at 0.
        if (m_byKey.empty()) {
            for (std::size_t j = 0; j < m_layer.size(); ++j)
                m_byKey.emplace(rowKey(m_layer[j]), j);
        }
        const auto found = m_byKey.find(rowKey(row));
        return found == m_byKey.end() ? std::nullopt : std::optional(found->second);
    }

private:
    const std::vector<RecordRow>& m_layer;
    std::unordered_map<std::string, std::size_t> m_byKey;
};

} // namespace

// Tries the cheapest way first. An answer equal to the held layer only updates the pull time.
// Otherwise the rows are compared with the held layer, or with the stored texts when that layer
// cannot be relied on, and only the differences are written.
void LocalStore::saveWorkspace(const std::string& outletId, Json envelope, Instant now) {
    SplitWorkspace split = splitWorkspace(std::move(envelope));
    const std::string at = isoUtcMicros(now);
    HeldLayer* held = heldLayer(outletId);
    if (held && held->layer.complete && holdsSame(held->layer, split)) {
        // The stored copy is this answer already: only its pull time changes, and what was
        // handed out of it stays valid.
        Transaction transaction(*m_connection);
        // Checked inside the transaction. If another connection has written since the layer was
        // read, the held copy proves nothing about the file, and the full save below runs.
        if (held->dataVersion == dataVersion()) {
            touchOutlet(outletId, now);
            transaction.commit();
            return;
        }
    }
    // This moves texts out of the held layer, which is then no longer fit to be held. That is why
    // it is taken out of m_held just below, after which the pointer held must not be used.
    SavedRows saved = savedRows(held, split.rows);
    if (m_shared && m_shared->outletId == outletId)
        m_shared.reset();
    std::optional<HeldLayer> replaced;
    if (const auto node = m_held.extract(outletId))
        replaced = std::move(node.mapped());
    Transaction transaction(*m_connection);
    // Read under the write lock, so that no other connection's change can slip in unseen.
    const std::int64_t version = dataVersion();
    // An incomplete layer left out rows that could not be decoded. Writing against it would not
    // delete those rows, and an insert could collide with one of them.
    const bool standsForFile =
        replaced && replaced->dataVersion == version && replaced->layer.complete;
    if (standsForFile) {
        writeServerRows(outletId, split.rows, saved, replaced->layer, at);
    } else {
        // Nothing held stands for the file (a first save since the start, a layer too large to
        // hold, another connection's change): the stored rows are compared by their text.
        const ServerLayer stored = readStoredTexts(outletId);
        // Only the flags are worked out again; the texts already made for the new rows are used as
        // they are.
        matchStoredRows(stored, split.rows, saved);
        writeServerRows(outletId, split.rows, saved, stored, at);
    }
    m_connection
        ->prepare("INSERT OR REPLACE INTO outlets (outlet_id, envelope, revision, pulled_at) "
                  "VALUES (?1, ?2, ?3, ?4)")
        .bind(1, outletId)
        .bind(2, split.envelope.dump())
        .bind(3, split.revision)
        .bind(4, at)
        .run();
    transaction.commit();
    // The old layer is kept aside after the commit, and its memory is freed by
    // releaseReplacedLayer or when the next layer takes its place.
    m_replaced = std::move(replaced);
    // The version read under the lock still fits, because SQLite's data_version does not change
    // for this connection's own commit.
    hold(outletId, version,
         {std::move(split.envelope), std::move(split.rows), std::move(saved.texts)});
}

// Turns the flags into the fewest writes. With A, B and C stored and A, a changed B and D saved in
// their places, A is skipped, B updated, C deleted and D inserted. The flag kept is indexed by the
// stored rows, while held and stored are indexed by the new ones.
void LocalStore::writeServerRows(const std::string& outletId, const std::vector<RecordRow>& rows,
                                 const SavedRows& saved, const ServerLayer& stored,
                                 const std::string& at) {
    Statement remove = m_connection->prepare(
        "DELETE FROM records WHERE outlet_id = ?1 AND collection = ?2 AND id = ?3 "
        "AND origin = 'server'");
    remove.bind(1, outletId);
    for (std::size_t i = 0; i < stored.rows.size(); ++i) {
        if (!saved.kept[i])
            remove.bind(2, stored.rows[i].collection).bind(3, stored.rows[i].id).run();
    }
    // The rows have distinct keys, and a changed row's old one is gone. (OR REPLACE would make
    // every insert keep a statement journal, encrypting the pages it changes once more.)
    Statement insert = m_connection->prepare(
        "INSERT INTO records (outlet_id, collection, id, origin, position, data, updated_at) "
        "VALUES (?1, ?2, ?3, 'server', ?4, ?5, ?6)");
    insert.bind(1, outletId).bind(6, at);
    Statement update = m_connection->prepare(
        "UPDATE records SET position = ?4, data = ?5, updated_at = ?6 WHERE outlet_id = ?1 "
        "AND collection = ?2 AND id = ?3 AND origin = 'server'");
    update.bind(1, outletId).bind(6, at);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (saved.stored[i])
            continue;
        const RecordRow& row = rows[i];
        // A row whose key is in the file must be updated, since a plain insert would collide with
        // it. The two statements number their parameters alike, so the same binds serve both.
        Statement& write = saved.held[i] ? update : insert;
        write.bind(2, row.collection)
            .bind(3, row.id)
            .bind(4, row.position)
            .bind(5, saved.texts[i])
            .run();
    }
}

// Compares index by index, so the same records in another order count as a difference. The row
// count is tested first, as the cheapest way to tell.
bool LocalStore::holdsSame(const ServerLayer& held, const SplitWorkspace& split) {
    if (held.rows.size() != split.rows.size() || !identicalJson(held.envelope, split.envelope))
        return false;
    for (std::size_t i = 0; i < split.rows.size(); ++i) {
        const RecordRow& a = held.rows[i];
        const RecordRow& b = split.rows[i];
        if (a.position != b.position || a.id != b.id || a.collection != b.collection ||
            !identicalJson(recordAt(held, i), b.data))
            return false;
    }
    return true;
}

// Until this is called, the layer set aside by a save or by applied changes stays in memory beside
// the new one.
void LocalStore::releaseReplacedLayer() {
    m_replaced.reset();
}

// Works before the write lock is taken, so that comparing and dumping do not lengthen it. Its
// flags describe the held layer; saveWorkspace uses them only if that layer proves current and has
// matchStoredRows redo them otherwise.
LocalStore::SavedRows LocalStore::savedRows(HeldLayer* held, const std::vector<RecordRow>& rows) {
    ServerLayer none;
    // Without a held layer an empty one stands in: no row finds a match and every text is made
    // anew.
    ServerLayer& layer = held ? held->layer : none;
    const std::vector<RecordRow>& heldRows = layer.rows;
    LayerIndex index(heldRows);
    SavedRows saved;
    saved.texts.reserve(rows.size());
    saved.held.resize(rows.size(), false);
    saved.stored.resize(rows.size(), false);
    saved.kept.resize(heldRows.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::optional<std::size_t> match = index.find(i, rows[i]);
        if (match) {
            saved.held[i] = true;
            saved.kept[*match] = true;
        }
        if (match && identicalJson(recordAt(layer, *match), rows[i].data)) {
            // A record with the same data at another position still needs an update, though its
            // text can be reused.
            saved.stored[i] = heldRows[*match].position == rows[i].position;
            // Moving saves both a dump and a copy. The text belongs to identical JSON, so it
            // remains right for the new row even if the layer turns out to be outdated.
            saved.texts.push_back(std::move(layer.texts[*match]));
        } else {
            saved.texts.push_back(rows[i].data.dump());
        }
    }
    return saved;
}

// Compares texts without decoding the stored ones. Equal data written in a different form counts
// as changed, which costs one update and nothing else.
void LocalStore::matchStoredRows(const ServerLayer& stored, const std::vector<RecordRow>& rows,
                                 SavedRows& saved) {
    LayerIndex index(stored.rows);
    saved.held.assign(rows.size(), false);
    saved.stored.assign(rows.size(), false);
    // The flags are assigned afresh because savedRows sized kept for the held layer, while
    // writeServerRows walks the stored rows here.
    saved.kept.assign(stored.rows.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::optional<std::size_t> match = index.find(i, rows[i]);
        if (!match)
            continue;
        saved.held[i] = true;
        saved.kept[*match] = true;
        saved.stored[i] = stored.rows[*match].position == rows[i].position &&
                          stored.texts[*match] == saved.texts[i];
    }
}

LocalStore::ServerLayer LocalStore::readStoredTexts(const std::string& outletId) {
    Statement rows = m_connection->prepare(
        "SELECT collection, id, position, data FROM records WHERE outlet_id = ?1 "
        "AND origin = 'server' ORDER BY collection, position");
    rows.bind(1, outletId);
    ServerLayer layer;
    while (rows.step()) {
        // The data stays null, as only key, position and text are compared. Rows that would not
        // decode are therefore listed too, and the save can update or delete them.
        layer.rows.push_back({rows.text(0), rows.text(1), rows.integer(2), Json()});
        layer.texts.emplace_back(rows.textView(3));
    }
    return layer;
}

// Does not test whether the layer is current; callers compare its dataVersion. The pointer is good
// until the entry leaves m_held.
LocalStore::HeldLayer* LocalStore::heldLayer(const std::string& outletId) {
    const auto held = m_held.find(outletId);
    return held == m_held.end() ? nullptr : &held->second;
}

std::optional<Json> LocalStore::loadWorkspace(const std::string& outletId) {
    ServerLayer unheld;
    ServerLayer* layer = serverLayer(outletId, unheld);
    if (!layer)
        return std::nullopt;
    // The address tells merged whether the layer is held: one that is not may be moved from, as it
    // ends with this call.
    return merged(*layer, layer != &unheld, readLocalRows(outletId));
}

std::shared_ptr<const Json> LocalStore::sharedWorkspace(const std::string& outletId) {
    // Read before the rows. If another connection commits in between, the copy carries the older
    // version and is read again next time, instead of passing as current.
    const std::int64_t version = dataVersion();
    if (m_shared && m_shared->outletId == outletId && m_shared->dataVersion == version)
        return m_shared->workspace;
    m_shared.reset();
    ServerLayer unheld;
    ServerLayer* layer = serverLayer(outletId, unheld);
    if (!layer)
        return nullptr;
    const bool held = layer != &unheld;
    const std::vector<RecordRow> localRows = readLocalRows(outletId);
    // With no local rows the layer itself can be handed out, so its records are moved once into a
    // workspace that is then shared without copying.
    if (held && localRows.empty() && !layer->workspace)
        place(*layer);
    std::shared_ptr<const Json> workspace =
        held && localRows.empty() ? layer->workspace
                                  : std::make_shared<const Json>(merged(*layer, held, localRows));
    m_shared = SharedCopy{outletId, version, std::move(workspace)};
    return m_shared->workspace;
}

// Reads straight from the file and leaves the held layers alone, so a command that needs a few
// records does not decode the whole outlet. Nullopt means the outlet is not stored.
std::optional<Json> LocalStore::selectedWorkspace(const std::string& outletId,
                                                  const RecordSelection& selection) {
    Statement outlet = m_connection->prepare("SELECT envelope FROM outlets WHERE outlet_id = ?1");
    outlet.bind(1, outletId);
    if (!outlet.step())
        return std::nullopt;
    Json envelope = decode(outlet.textView(0));
    std::vector<RecordRow> serverRows;
    std::vector<RecordRow> localRows;
    readSelectedRows(outletId, "server", selection, serverRows);
    readSelectedRows(outletId, "local", selection, localRows);
    return mergeWorkspace(std::move(envelope), std::move(serverRows), localRows);
}

void LocalStore::readSelectedRows(const std::string& outletId, const char* origin,
                                  const RecordSelection& selection, std::vector<RecordRow>& rows) {
    Statement collection = m_connection->prepare(
        "SELECT collection, id, position, data FROM records WHERE outlet_id = ?1 "
        "AND collection = ?2 AND origin = ?3 ORDER BY position");
    collection.bind(1, outletId).bind(3, origin);
    for (const std::string& name : selection.collections) {
        collection.bind(2, name);
        readRows(collection, rows);
        // A reset lets the statement run again with another name; SQLite keeps the outlet and
        // origin bound.
        collection.reset();
    }
    // One run per collection, as merging expects: the records grouped by their collection.
    std::vector<std::pair<std::string, std::string>> records = selection.records;
    // Sorting pairs puts equal collections together and makes duplicates neighbours, which unique
    // requires. Orders 2, items 1, orders 2 becomes items 1, orders 2.
    std::ranges::sort(records);
    records.erase(std::unique(records.begin(), records.end()), records.end());
    Statement record = m_connection->prepare(
        "SELECT collection, id, position, data FROM records WHERE outlet_id = ?1 "
        "AND collection = ?2 AND id = ?3 AND origin = ?4");
    record.bind(1, outletId).bind(4, origin);
    for (const auto& [name, id] : records) {
        // The whole collection was read above, and reading the record again would list it twice.
        if (std::ranges::find(selection.collections, name) != selection.collections.end())
            continue;
        record.bind(2, name).bind(3, id);
        readRows(record, rows);
        record.reset();
    }
}

// After place the rows no longer hold their data, which then lives in the workspace. Code that
// needs a record of a layer has to go through here or make the same distinction.
const Json& LocalStore::recordAt(const ServerLayer& layer, std::size_t row) {
    return layer.workspace ? *layer.placed[row] : layer.rows[row].data;
}

// Builds a workspace the caller owns. A layer that is not held is used up; a held one is copied,
// as later calls still need it.
Json LocalStore::merged(ServerLayer& layer, bool held, const std::vector<RecordRow>& localRows) {
    if (!held)
        return mergeWorkspace(std::move(layer.envelope), std::move(layer.rows), localRows);
    if (layer.workspace && localRows.empty())
        return *layer.workspace;
    std::vector<RecordRow> rows = layer.rows;
    // The copied rows lack their data once the layer was placed, so it is filled in again from the
    // workspace.
    if (layer.workspace) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i].data = *layer.placed[i];
    }
    return mergeWorkspace(layer.envelope, std::move(rows), localRows);
}

void LocalStore::place(ServerLayer& layer) {
    auto workspace = std::make_shared<const Json>(moveIntoWorkspace(layer.envelope, layer.rows));
    const Json& db = workspace->at("db");
    layer.placed.clear();
    layer.placed.reserve(layer.rows.size());
    const Json* records = nullptr;
    std::size_t first = 0;
    for (std::size_t i = 0; i < layer.rows.size(); ++i) {
        // Relies on the rows of a collection forming one run, in the order of its array. For
        // orders a, orders b, items c, the third row sets first to 2 and points to element 0 of
        // items.
        if (i == 0 || layer.rows[i].collection != layer.rows[i - 1].collection) {
            records = &db.at(layer.rows[i].collection);
            first = i;
        }
        layer.placed.push_back(&(*records)[i - first]);
    }
    // Moving the shared pointer leaves the JSON where it is, so the addresses in placed stay good
    // as long as the layer keeps this workspace.
    layer.workspace = std::move(workspace);
}

// Without an envelope the stored copy still stands and only its pull time is renewed. Local rows
// are cleared before the workspace is built, so the result no longer shows rows whose commands
// were sent.
std::shared_ptr<const Json> LocalStore::refreshWorkspace(const std::string& outletId,
                                                         std::optional<Json> envelope,
                                                         Instant now) {
    if (envelope)
        saveWorkspace(outletId, std::move(*envelope), now);
    else
        touchOutlet(outletId, now);
    clearSyncedLocalRows(outletId);
    return sharedWorkspace(outletId);
}

// Returns the held layer or the one passed in, and callers compare addresses to tell which. Null
// means the outlet is not stored.
LocalStore::ServerLayer* LocalStore::serverLayer(const std::string& outletId, ServerLayer& unheld) {
    const std::int64_t version = dataVersion();
    if (HeldLayer* held = heldLayer(outletId); held && held->dataVersion == version)
        return &held->layer;
    // The texts of the rows serve only a later save of a held layer.
    if (!readServerLayer(outletId, unheld, m_keepsDecodedLayers))
        return nullptr;
    // The same test as in hold. It must come first, since hold would drop the layer after it was
    // moved away, and the lookup below would find nothing.
    if (!m_keepsDecodedLayers || totalSize(unheld.texts) > heldTextLimit)
        return &unheld;
    hold(outletId, version, std::move(unheld));
    return &heldLayer(outletId)->layer;
}

void LocalStore::hold(const std::string& outletId, std::int64_t dataVersion, ServerLayer layer) {
    // A layer too large to hold also removes the earlier one of its outlet, so an outdated layer
    // does not stay. The limit is 32 << 20, or 33554432 bytes, and a layer of exactly that size is
    // still held.
    if (!m_keepsDecodedLayers || totalSize(layer.texts) > heldTextLimit)
        m_held.erase(outletId);
    else
        m_held.insert_or_assign(outletId, HeldLayer{dataVersion, std::move(layer)});
}

// SQLite changes this value when another connection commits, not for commits of this one. Methods
// here that write rows must therefore drop or replace the copies in memory themselves.
std::int64_t LocalStore::dataVersion() {
    Statement statement = m_connection->prepare("PRAGMA data_version");
    return statement.step() ? statement.integer(0) : 0;
}

bool LocalStore::readServerLayer(const std::string& outletId, ServerLayer& layer, bool withTexts) {
    Statement outlet = m_connection->prepare("SELECT envelope FROM outlets WHERE outlet_id = ?1");
    outlet.bind(1, outletId);
    if (!outlet.step())
        return false;
    layer.envelope = decode(outlet.textView(0));
    Statement rows = m_connection->prepare(
        "SELECT collection, id, position, data FROM records WHERE outlet_id = ?1 "
        "AND origin = 'server' ORDER BY collection, position");
    rows.bind(1, outletId);
    // Records whether some row did not decode; saveWorkspace does not treat such a layer as a full
    // picture of the file.
    layer.complete = readRows(rows, layer.rows, withTexts ? &layer.texts : nullptr);
    return true;
}

std::vector<RecordRow> LocalStore::readLocalRows(const std::string& outletId) {
    Statement rows = m_connection->prepare(
        "SELECT collection, id, position, data FROM records WHERE outlet_id = ?1 "
        "AND origin = 'local' ORDER BY collection, position");
    rows.bind(1, outletId);
    std::vector<RecordRow> local;
    readRows(rows, local);
    return local;
}

std::optional<std::int64_t> LocalStore::revision(const std::string& outletId) {
    Statement statement =
        m_connection->prepare("SELECT revision FROM outlets WHERE outlet_id = ?1");
    statement.bind(1, outletId);
    if (!statement.step())
        return std::nullopt;
    return statement.integer(0);
}

// Gives the revision only if the stored envelope was read by this user. An empty userId, an
// unreadable envelope or one without a user id gives nullopt, as does an outlet that is not
// stored.
std::optional<std::int64_t> LocalStore::revisionReadBy(const std::string& outletId,
                                                       const std::string& userId) {
    Statement statement =
        m_connection->prepare("SELECT revision, envelope FROM outlets WHERE outlet_id = ?1");
    statement.bind(1, outletId);
    if (!statement.step())
        return std::nullopt;
    const Json envelope = decode(statement.textView(1));
    const Json reader = envelope.is_object() ? atPath(envelope, "user.id") : Json();
    if (userId.empty() || reader.is_null() || label(reader) != userId)
        return std::nullopt;
    return statement.integer(0);
}

void LocalStore::touchOutlet(const std::string& outletId, Instant now) {
    m_connection->prepare("UPDATE outlets SET pulled_at = ?1 WHERE outlet_id = ?2")
        .bind(1, isoUtcMicros(now))
        .bind(2, outletId)
        .run();
}

// The position is the negated time, so sorting by position lists the latest first: a row put at
// 2000 gets -2000 and comes before one put at 1000. Putting a record again replaces its local row
// and moves it to the front.
void LocalStore::putLocal(const std::string& outletId, const std::string& collection,
                          const Json& record, Instant now) {
    // The data version does not show this connection's own writes, so sharedWorkspace would go on
    // returning a copy without this row. The held server layer is not affected by local rows.
    m_shared.reset();
    m_connection
        ->prepare("INSERT OR REPLACE INTO records (outlet_id, collection, id, origin, position, "
                  "data, updated_at) VALUES (?1, ?2, ?3, 'local', ?4, ?5, ?6)")
        .bind(1, outletId)
        .bind(2, collection)
        .bind(3, recordId(record))
        .bind(4, -epochMicros(now))
        .bind(5, record.dump())
        .bind(6, isoUtcMicros(now))
        .run();
}

std::optional<Json> LocalStore::localRow(const std::string& outletId, const std::string& collection,
                                         const std::string& id) {
    Statement statement = m_connection->prepare(
        "SELECT data FROM records WHERE outlet_id = ?1 AND collection = ?2 AND id = ?3 "
        "AND origin = 'local'");
    statement.bind(1, outletId).bind(2, collection).bind(3, id);
    if (!statement.step())
        return std::nullopt;
    Json data = decode(statement.textView(0));
    // A row that cannot be read counts as absent, just as readLocalRows leaves it out.
    if (data.is_discarded())
        return std::nullopt;
    return data;
}

// Works out what the queue still needs and deletes the other local rows, in one transaction, so a
// command queued meanwhile cannot lose its rows.
void LocalStore::clearSyncedLocalRows(const std::string& outletId) {
    Transaction transaction(*m_connection);
    std::set<std::string, std::less<>> needed;
    {
        // Rejected entries count as well, so their order stays visible until it is dismissed. Sent
        // and dismissed entries keep nothing.
        Statement references =
            m_connection->prepare("SELECT local_ref FROM outbox WHERE outlet_id = ?1 AND status IN "
                                  "('pending', 'rejected') AND local_ref IS NOT NULL");
        references.bind(1, outletId);
        while (references.step())
            needed.insert(references.text(0));
    }
    // A local row stays while an entry needs it or the order it belongs to (the payment of an
    // order still waiting to be sent).
    std::vector<std::pair<std::string, std::string>> synced;
    {
        Statement rows = m_connection->prepare(
            "SELECT collection, id, data FROM records WHERE outlet_id = ?1 AND origin = 'local'");
        rows.bind(1, outletId);
        while (rows.step()) {
            // Here the row is the order itself, its id being the local_ref. While "L1" is pending,
            // both order "L1" and a payment whose orderId is "L1" stay; once it is sent, both go.
            if (needed.contains(rows.textView(1)))
                continue;
            const Json data = decode(rows.textView(2));
            const std::string order =
                data.is_object() ? label(data.value("orderId", Json())) : std::string();
            if (!order.empty() && needed.contains(order))
                continue;
            // The rows are collected first and deleted once the query has ended, so the table is
            // not changed while it is being read.
            synced.emplace_back(rows.text(0), rows.text(1));
        }
    }
    Statement remove = m_connection->prepare(
        "DELETE FROM records WHERE outlet_id = ?1 AND collection = ?2 AND id = ?3 "
        "AND origin = 'local'");
    remove.bind(1, outletId);
    for (const auto& [collection, id] : synced)
        remove.bind(2, collection).bind(3, id).run();
    transaction.commit();
    // When nothing was deleted the shared copy is still right and is kept, which spares the next
    // sharedWorkspace a merge.
    if (!synced.empty())
        m_shared.reset();
}

} // namespace brovana
