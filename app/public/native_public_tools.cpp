#include "public/native_public_tools.h"

#include "api/tovik_api.h"
#include "core/api_exception.h"
#include "core/records.h"
#include "platform/secure_storage.h"
#include "pos/public_paths.h"

#include <QPointer>
#include <memory>

namespace brovana {

namespace {

const QString pairFirst = QStringLiteral("Pair this device first.");
const QString pairingRemoved = QStringLiteral("Device pairing removed.");
const QString pairingNotKept = QStringLiteral("This device could not keep its kitchen pairing.");
const QString pairingNotRead = QStringLiteral("This device could not read its kitchen pairing.");
const QString pairingNotRemoved =
    QStringLiteral("This device could not remove its kitchen pairing.");

Json requiredText(const char* key, const char* name) {
    return field(key, name, "text", true);
}

} // namespace

QCoro::Task<std::string> claimKitchenDevice(TovikApi& api, SecureStorage& storage,
                                            std::string code) {
    RequestOptions options;
    options.body = Json{{"code", QString::fromStdString(code).toUpper().toStdString()}};
    const Json answer = co_await api.request(kitchenClaimPath, std::move(options));
    const std::string token = label(answer.value("token", Json()));
    if (token.empty())
        throw ApiException("The server did not pair this device. Try the code again.");
    try {
        storage.write(kitchenTokenKey, token);
    } catch (const SecureStorageError&) {
        throw ApiException(pairingNotKept.toStdString());
    }
    co_return token;
}

namespace {

// The save step of the pairing form: the claimed token goes into `token`.
QCoro::Task<void> claimInto(TovikApi& api, SecureStorage& storage, std::string code,
                            std::shared_ptr<std::string> token) {
    *token = co_await claimKitchenDevice(api, storage, std::move(code));
}

} // namespace

NativePublicTools::NativePublicTools(TovikApi& api, SecureStorage& storage, int initialTab,
                                     QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_storage(storage)
    , m_tab(initialTab) {}

QCoro::Task<void> NativePublicTools::load() {
    QPointer<NativePublicTools> self(this);
    const int number = ++m_loadNumber;
    m_loading = true;
    m_message.clear();
    m_payload = Json::object();
    emit changed();
    Json payload = Json::object();
    QString failure;
    if (m_tab == Restaurants) {
        try {
            payload = co_await m_api.request(restaurantDirectoryPath);
        } catch (const ApiException& error) {
            failure = QString::fromStdString(error.message());
        }
    }
    if (!self || number != m_loadNumber)
        co_return;
    if (failure.isEmpty())
        m_payload = std::move(payload);
    m_message = failure;
    m_loading = false;
    emit changed();
}

QCoro::Task<void> NativePublicTools::chooseTab(int tab) {
    m_tab = tab;
    co_await load();
}

QCoro::Task<void> NativePublicTools::pair() {
    if (!m_screens)
        co_return;
    QPointer<NativePublicTools> self(this);
    auto token = std::make_shared<std::string>();
    RecordFormRequest request;
    request.title = QStringLiteral("Pair kitchen device");
    request.fields = Json::array({requiredText("code", "Eight-character kitchen code")});
    request.submitLabel = QStringLiteral("Pair");
    request.onSave = [api = &m_api, storage = &m_storage, token](Json values) {
        return claimInto(*api, *storage, label(values.value("code", Json())), token);
    };
    const auto saved = co_await m_screens->editRecord(std::move(request));
    if (self && saved && !token->empty())
        openKitchenDisplay(*token);
}

void NativePublicTools::openPairedKitchen() {
    std::optional<std::string> token;
    try {
        token = m_storage.read(kitchenTokenKey);
    } catch (const SecureStorageError&) {
        setMessage(pairingNotRead);
        return;
    }
    if (!token || token->empty()) {
        setMessage(pairFirst);
        return;
    }
    setMessage({});
    openKitchenDisplay(*token);
}

void NativePublicTools::forgetPairing() {
    try {
        m_storage.remove(kitchenTokenKey);
    } catch (const SecureStorageError&) {
        setMessage(pairingNotRemoved);
        return;
    }
    setMessage(pairingRemoved);
}

QCoro::Task<void> NativePublicTools::openTableMenu() {
    QPointer<NativePublicTools> self(this);
    Json fields = Json::array({requiredText("slug", "Restaurant menu slug"),
                               requiredText("token", "Table access token")});
    const auto values = co_await entryForm(QStringLiteral("Open table menu"), std::move(fields));
    if (!self || !values || !m_screens)
        co_return;
    const Json restaurant = {{"slug", label(values->value("slug", Json()))},
                             {"name", "Table menu"}};
    m_screens->openGuestMenu(restaurant, label(values->value("token", Json())));
}

QCoro::Task<void> NativePublicTools::openQueueBoard() {
    QPointer<NativePublicTools> self(this);
    Json fields = Json::array({requiredText("slug", "Restaurant menu slug")});
    const auto values = co_await entryForm(QStringLiteral("Open queue board"), std::move(fields));
    if (!self || !values || !m_screens)
        co_return;
    m_screens->openDisplay({publicMenuPath(label(values->value("slug", Json()))),
                            QStringLiteral("Guest queue"), std::nullopt});
}

QCoro::Task<void> NativePublicTools::openCustomerDisplay() {
    QPointer<NativePublicTools> self(this);
    Json fields = Json::array({requiredText("token", "Customer display token")});
    const auto values =
        co_await entryForm(QStringLiteral("Open customer display"), std::move(fields));
    if (!self || !values || !m_screens)
        co_return;
    m_screens->openDisplay({customerDisplayPath(label(values->value("token", Json()))),
                            QStringLiteral("Customer display"), std::nullopt});
}

void NativePublicTools::openRestaurant(const Json& restaurant) {
    if (m_screens)
        m_screens->openGuestMenu(record(restaurant), std::nullopt);
}

Json NativePublicTools::restaurants() const {
    return records(m_payload.value("restaurants", Json()));
}

QString NativePublicTools::restaurantLine(const Json& restaurant) {
    const std::string address = label(restaurant.value("address", Json()));
    const QString open = restaurant.value("open", Json()) == true ? QStringLiteral("Open")
                                                                  : QStringLiteral("Closed");
    return address.empty() ? open : QString::fromStdString(address) + QStringLiteral(" · ") + open;
}

void NativePublicTools::setMessage(QString message) {
    m_message = std::move(message);
    emit changed();
}

void NativePublicTools::openKitchenDisplay(std::string token) {
    if (m_screens)
        m_screens->openDisplay(
            {kitchenDevicePath, QStringLiteral("Kitchen display"), std::move(token)});
}

QCoro::Task<std::optional<Json>> NativePublicTools::entryForm(QString title, Json fields) {
    if (!m_screens)
        co_return std::nullopt;
    RecordFormRequest request;
    request.title = std::move(title);
    request.fields = std::move(fields);
    request.submitLabel = QStringLiteral("Open");
    co_return co_await m_screens->editRecord(std::move(request));
}

} // namespace brovana
