#pragma once

#include "api/tovik_api.h"
#include "model/native_page.h"
#include "support/fake_platform.h"
#include "workspace/native_workspace.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>

namespace brovana::bench {

// The workspace of a signed-in owner with no server behind it: a benchmark hands it the
// answers a load would bring.
struct OwnerWorkspace {
    test::MemoryPreferenceStore preferences;
    test::MemorySecureStorage secureStorage;
    test::FakeClock clock;
    TovikApi api{preferences, secureStorage, clock, "http://127.0.0.1:9"};
    NativeWorkspace workspace{WorkspaceServices{
        .api = api,
        .session =
            std::make_shared<Json>(Json{{"user", {{"id", "u1"}, {"role", "restaurant_admin"}}}}),
        .preferences = preferences,
        .clock = clock,
        .configuration = [] { return Json::object(); }}};

    // Opens page with answer as its page data: the load, which nothing answers, is waited out
    // first.
    void open(const NativePage& page, std::shared_ptr<const Json> answer) {
        workspace.navigate(page);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!workspace.loading())
                loop.quit();
        });
        poll.start(10);
        loop.exec();
        workspace.acceptAnswer(std::move(answer));
    }
};

} // namespace brovana::bench
