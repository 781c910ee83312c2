// A read of the server that answered only what changed since the stored copy: applied to the
// rows it names, so that a sale on another terminal costs what it changed, not the outlet.
#include "core/records.h"
#include "offline/local_store.h"

namespace brovana {

namespace {

Json decode(std::string_view text) {
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

// The member when it is an object, else an empty object.
const Json& objectAt(const Json& value, const char* key) {
    // The function returns a reference, so the empty object has to outlive the call. Otherwise the
    // reference points into value, which the caller must keep alive.
    static const Json empty = Json::object();
    const auto member = value.find(key);
    return member != value.end() && member->is_object() ? *member : empty;
}

// Whether the changes are well formed: integer revisions and collections of the right shapes.
bool wellFormed(const Json& changes) {
    // The object test comes first because value() throws on anything that is not an object.
    if (!changes.is_object() || !changes.value("since", Json()).is_number_integer() ||
        !changes.value("revision", Json()).is_number_integer())
        return false;
    // A missing member passes, since objectAt gives an empty object for it. Scalars are not
    // checked here because applyServerChanges accepts both arrays and plain values there.
    for (const char* member : {"records", "removed", "collections"}) {
        for (const auto& [collection, list] : objectAt(changes, member).items()) {
            if (!list.is_array())
                return false;
        }
    }
    // Single records are matched to stored rows by id, so one without an id refuses the whole
    // answer. Records in replaced collections need none, because splitWorkspace gives them one.
    for (const auto& [collection, list] : objectAt(changes, "records").items()) {
        for (const Json& record : list) {
            if (recordId(record).empty())
                return false;
        }
    }
    return true;
}

} // namespace

// Null from a refused answer means the stored copy was left as it was. Local rows are cleared
// before the workspace is built, so an order that was just sent is not laid over its server record
// once more.
std::shared_ptr<const Json> LocalStore::refreshWithChanges(const std::string& outletId,
                                                           const Json& answer, Instant now) {
    if (!applyServerChanges(outletId, answer, now))
        return nullptr;
    clearSyncedLocalRows(outletId);
    return sharedWorkspace(outletId);
}

// Every refusal comes before the first write. After that, the envelope, the rows and the revision
// change in one transaction, so the stored revision matches the rows beside it.
bool LocalStore::applyServerChanges(const std::string& outletId, const Json& answer, Instant now) {
    const Json& changes = objectAt(answer, "changes");
    if (!wellFormed(changes))
        return false;
    Transaction transaction(*m_connection);
    Json envelope;
    {
        Statement outlet =
            m_connection->prepare("SELECT envelope, revision FROM outlets WHERE outlet_id = ?1");
        outlet.bind(1, outletId);
        // Changes fit only the revision they were computed from. A copy at revision 41 takes
        // changes with since 41 and moves to their revision, say 43; changes with since 40 are
        // refused.
        if (!outlet.step() || outlet.integer(1) != changes["since"].get<std::int64_t>())
            return false;
        envelope = decode(outlet.textView(0));
    }
    if (!envelope.is_object())
        return false;
    const std::string at = isoUtcMicros(now);
    Json& scalars = envelope["dbScalars"];
    if (!scalars.is_object())
        scalars = Json::object();
    Json collections = objectAt(changes, "collections");
    // An array among the scalars is a whole collection and belongs in rows, so it joins the
    // collections to be replaced. A plain value goes into dbScalars.
    for (const auto& [key, value] : objectAt(changes, "scalars").items()) {
        if (value.is_array())
            collections[key] = value;
        else
            scalars[key] = value;
    }
    // Set after the loop, so that a revision among the scalars cannot override the one the changes
    // carry.
    scalars["revision"] = changes["revision"];
    // Other members of the answer replace those of the same name in the envelope. The three left
    // out describe this one answer, not the workspace.
    for (const auto& [key, value] : answer.items()) {
        if (key != "changes" && key != "offline" && key != "result")
            envelope[key] = value;
    }
    // The order decides what wins: whole collections first, then single records on top of them,
    // then removals. An id that is both changed and removed ends up deleted.
    replaceServerCollections(outletId, std::move(collections), at);
    putServerRecords(outletId, objectAt(changes, "records"), at);
    Statement remove = m_connection->prepare(
        "DELETE FROM records WHERE outlet_id = ?1 AND collection = ?2 AND id = ?3 "
        "AND origin = 'server'");
    remove.bind(1, outletId);
    for (const auto& [collection, ids] : objectAt(changes, "removed").items()) {
        for (const Json& id : ids)
            remove.bind(2, collection).bind(3, label(id)).run();
    }
    m_connection
        ->prepare("UPDATE outlets SET envelope = ?1, revision = ?2, pulled_at = ?3 "
                  "WHERE outlet_id = ?4")
        .bind(1, envelope.dump())
        .bind(2, changes["revision"].get<std::int64_t>())
        .bind(3, at)
        .bind(4, outletId)
        .run();
    // The held copies are dropped only after the commit, so a failed write leaves them matching
    // the file. They must be dropped by hand, because SQLite's data_version does not change for
    // commits of the same connection.
    transaction.commit();
    // What is held of the outlet no longer stands for the file; freed later, as after a save.
    if (auto held = m_held.extract(outletId))
        m_replaced = std::move(held.mapped());
    if (m_shared && m_shared->outletId == outletId)
        m_shared.reset();
    return true;
}

void LocalStore::replaceServerCollections(const std::string& outletId, Json collections,
                                          const std::string& at) {
    if (collections.empty())
        return;
    Statement clear = m_connection->prepare(
        "DELETE FROM records WHERE outlet_id = ?1 AND collection = ?2 AND origin = 'server'");
    // The delete runs for each named collection, also for one whose new list is empty. Collections
    // that are not named keep their rows.
    clear.bind(1, outletId);
    for (const auto& [collection, records] : collections.items())
        clear.bind(2, collection).run();
    // Split as a saved workspace is: the same ids for records without one, the same positions.
    const SplitWorkspace split = splitWorkspace(Json{{"db", std::move(collections)}});
    Statement insert = m_connection->prepare(
        "INSERT INTO records (outlet_id, collection, id, origin, position, data, updated_at) "
        "VALUES (?1, ?2, ?3, 'server', ?4, ?5, ?6)");
    insert.bind(1, outletId).bind(6, at);
    for (const RecordRow& row : split.rows)
        insert.bind(2, row.collection)
            .bind(3, row.id)
            .bind(4, row.position)
            .bind(5, row.data.dump())
            .run();
}

void LocalStore::putServerRecords(const std::string& outletId, const Json& records,
                                  const std::string& at) {
    // A changed record keeps its place; a new one goes after the collection's last, as the server
    // appends it.
    Statement update = m_connection->prepare(
        "UPDATE records SET data = ?4, updated_at = ?5 WHERE outlet_id = ?1 AND collection = ?2 "
        "AND id = ?3 AND origin = 'server'");
    update.bind(1, outletId).bind(5, at);
    // The aggregate yields one row even when the collection is empty. MAX is then null and the
    // position becomes 0; after a last position of 4 the new record gets 5.
    Statement insert = m_connection->prepare(
        "INSERT INTO records (outlet_id, collection, id, origin, position, data, updated_at) "
        "SELECT ?1, ?2, ?3, 'server', COALESCE(MAX(position) + 1, 0), ?4, ?5 FROM records "
        "WHERE outlet_id = ?1 AND collection = ?2 AND origin = 'server'");
    insert.bind(1, outletId).bind(5, at);
    for (const auto& [collection, list] : records.items()) {
        for (const Json& record : list) {
            const std::string id = recordId(record);
            const std::string text = record.dump();
            update.bind(2, collection).bind(3, id).bind(4, text).run();
            // SQLite counts a matched row as changed even when its values stay the same, so 0
            // means there is no server row with this id yet.
            if (m_connection->changes() == 0)
                insert.bind(2, collection).bind(3, id).bind(4, text).run();
        }
    }
}

} // namespace brovana
