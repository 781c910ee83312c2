#pragma once

#include "core/json.h"
#include "server_fixture.h"

#include <QCoreApplication>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace brovana {

class NativeWorkspace;
class OfflineFirstApi;
class WorkspaceView;

namespace test {

// A signed-in owner of two outlets at the workspace screen, against a server that answers the
// session and the restaurant workspace with the given envelope; the screen starts on the given
// page at 1280 × 720.
class WorkspaceScreenFixture : public ::testing::Test {
protected:
    void start(const Json& envelopeDb, const std::string& startPage);
    void TearDown() override;

    // Widgets replaced by a render are deleted by the event loop; finish that before looking.
    template <typename T> T* find(const QString& name) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return viewWidget()->findChild<T*>(name);
    }
    QWidget* viewWidget() const;
    void navigateTo(const std::string& id);

    Terminal terminal;
    std::unique_ptr<OfflineFirstApi> api;
    std::shared_ptr<Json> sessionRecord;
    std::unique_ptr<NativeWorkspace> workspace;
    std::unique_ptr<WorkspaceView> view;
    int signOuts = 0;
};

} // namespace test
} // namespace brovana
