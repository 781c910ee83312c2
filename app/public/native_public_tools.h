#pragma once

#include "core/json.h"
#include "pos/live_display.h"
#include "records/forms/record_form.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <array>
#include <optional>
#include <string>

namespace brovana {

class SecureStorage;
class TovikApi;

// The secure storage entry that holds this device's kitchen token.
inline constexpr const char* kitchenTokenKey = "selvaro-native-kitchen";

// Claims a kitchen pairing code (sent upper-cased) and keeps the device's token in secure
// storage; answers the token. Throws ApiException: the server's refusal, or a storage failure.
QCoro::Task<std::string> claimKitchenDevice(TovikApi& api, SecureStorage& storage,
                                            std::string code);

// The forms and screens the public tools open, given by the view that shows them (tests script
// them). Each screen is pushed over the tools; closing it returns there.
class PublicToolsScreens {
public:
    virtual ~PublicToolsScreens() = default;
    // The values of the submitted form (after its save step succeeded), or none.
    virtual QCoro::Task<std::optional<Json>> editRecord(RecordFormRequest request) = 0;
    virtual void openDisplay(LiveDisplayTarget target) = 0;
    // The guest table menu of the restaurant (slug and name), at a table when a token is given.
    virtual void openGuestMenu(Json restaurant, std::optional<std::string> tableToken) = 0;
};

// The screen for people and devices without a staff sign-in, without widgets: the directory of
// restaurants that take online orders, the pairing of this device as a kitchen display (its
// token kept only in secure storage), and the entries to a table menu, the guest queue board and
// the customer display. Every load is numbered; only the latest one applies its result.
class NativePublicTools final : public QObject {
    Q_OBJECT
public:
    enum Tab { Restaurants = 0, KitchenDevice = 1, QueueAndCounter = 2 };
    static constexpr std::array<const char*, 3> tabNames = {"Restaurants", "Kitchen device",
                                                            "Queue & counter"};

    NativePublicTools(TovikApi& api, SecureStorage& storage, int initialTab = Restaurants,
                      QObject* parent = nullptr);

    void setScreens(PublicToolsScreens* screens) { m_screens = screens; }

    // Loads the current tab: the directory for the restaurants tab, nothing for the others.
    QCoro::Task<void> load();
    // Switches to the tab, then loads it.
    QCoro::Task<void> chooseTab(int tab);

    // "Enter pairing code": claims the code (sent upper-cased), keeps the token and opens the
    // kitchen display; a refused code stays in the form with the server's message.
    QCoro::Task<void> pair();
    // Opens the kitchen display with the stored token, or says "Pair this device first.".
    void openPairedKitchen();
    // Deletes the stored token: "Device pairing removed.".
    void forgetPairing();
    // The queue tab's entries: each asks for its values, then opens the screen.
    QCoro::Task<void> openTableMenu();
    QCoro::Task<void> openQueueBoard();
    QCoro::Task<void> openCustomerDisplay();
    // A restaurant of the directory: its guest menu, without a table.
    void openRestaurant(const Json& restaurant);

    // The directory's restaurants (records of the payload's "restaurants").
    Json restaurants() const;
    // "12 Main Street · Open"; "Closed" unless "open" is true.
    static QString restaurantLine(const Json& restaurant);

    int tab() const { return m_tab; }
    const Json& payload() const { return m_payload; }
    const QString& message() const { return m_message; }
    bool loading() const { return m_loading; }

signals:
    void changed();

private:
    void setMessage(QString message);
    void openKitchenDisplay(std::string token);
    QCoro::Task<std::optional<Json>> entryForm(QString title, Json fields);

    TovikApi& m_api;
    SecureStorage& m_storage;
    PublicToolsScreens* m_screens = nullptr;
    int m_tab;
    Json m_payload = Json::object();
    QString m_message;
    bool m_loading = false;
    int m_loadNumber = 0;
};

} // namespace brovana
