// The backup shape check handles any decoded file: a snapshot is complete only when it is an
// object of version 1 with its four arrays, the counts are the object records of "outlets" and
// "users", and the restore question names them.
#include "fuzz_input.h"
#include "workspace/company_backup.h"

using namespace brovana;

namespace {

std::size_t objectsIn(const Json& snapshot, const char* key) {
    if (!snapshot.is_object() || !snapshot.contains(key) || !snapshot[key].is_array())
        return 0;
    std::size_t objects = 0;
    for (const Json& item : snapshot[key])
        objects += item.is_object() ? 1 : 0;
    return objects;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<Json> snapshot = fuzz::jsonOf(data, size);
    if (!snapshot)
        return 0;
    if (isCompleteSnapshot(*snapshot)) {
        FUZZ_CHECK(snapshot->is_object() && snapshot->value("version", Json()) == Json(1));
        for (const char* key : {"users", "outlets", "sessions", "attempts"})
            FUZZ_CHECK(snapshot->contains(key) && (*snapshot)[key].is_array());
    }
    const SnapshotCounts counts = countSnapshot(*snapshot);
    FUZZ_CHECK(counts.outlets == objectsIn(*snapshot, "outlets"));
    FUZZ_CHECK(counts.accounts == objectsIn(*snapshot, "users"));
    const QString title = restoreTitle(*snapshot);
    FUZZ_CHECK(title == QStringLiteral("Replace %1 outlets and %2 accounts?")
                            .arg(counts.outlets)
                            .arg(counts.accounts));
    return 0;
}
