#include "pages/page_snapshot.h"

#include "workspace/native_workspace.h"
#include "workspace/thread_pool.h"

#include <QCoroTimer>
#include <chrono>

namespace brovana {

namespace {

// Copying one slice takes about this long before the event loop runs again.
constexpr std::chrono::milliseconds sliceTime{8};
// Records copied between looks at the clock.
constexpr std::size_t recordsPerLook = 256;

const Json* memberOf(const NativeWorkspace& workspace, const std::string& name) {
    const Json& data = workspace.pageData();
    if (!data.is_object())
        return nullptr;
    const auto found = data.find(name);
    return found == data.end() ? nullptr : &*found;
}

} // namespace

QCoro::Task<std::shared_ptr<const Json>> snapshotPageData(QPointer<NativeWorkspace> workspace,
                                                          std::vector<std::string> members) {
    using Clock = std::chrono::steady_clock;
    using Snapshot = std::shared_ptr<const Json>;
    if (!workspace)
        co_return Snapshot();
    const int version = workspace->pageDataVersion();
    auto snapshot = std::make_shared<Json>(Json::object());
    // Room for every member first: an ordered object copies its members, lists and all, when it
    // grows.
    snapshot->get_ref<Json::object_t&>().reserve(members.size());
    auto sliceStart = Clock::now();
    for (const std::string& name : members) {
        const Json* source = memberOf(*workspace, name);
        if (!source)
            continue;
        if (!source->is_array()) {
            (*snapshot)[name] = *source;
            continue;
        }
        Json& copy = (*snapshot)[name] = Json::array();
        copy.get_ref<Json::array_t&>().reserve(source->size());
        for (std::size_t index = 0; index < source->size(); ++index) {
            copy.push_back((*source)[index]);
            if ((index + 1) % recordsPerLook != 0 || Clock::now() - sliceStart < sliceTime)
                continue;
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (!workspace || workspace->pageDataVersion() != version) {
                releaseInBackground(std::move(snapshot));
                co_return Snapshot();
            }
            // The page data is the same; its members stay where they were.
            source = memberOf(*workspace, name);
            sliceStart = Clock::now();
        }
    }
    co_return Snapshot(std::move(snapshot));
}

} // namespace brovana
