#pragma once

#include "core/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brovana {

// Where a printer's jobs go: "tcp://HOST[:PORT]" (port 9100 when none is given), "file:PATH"
// (a device file such as /dev/usb/lp0) or "folder:PATH" (a text file per job).
struct PrinterConnection {
    enum class Kind { Tcp, File, Folder };
    Kind kind = Kind::Folder;
    // The host of a network printer, the path of a file or folder.
    std::string target{};
    std::uint16_t port = 9100;

    // Throws std::invalid_argument with a message for a person when text is none of the above.
    static PrinterConnection parse(const std::string& text);
    std::string text() const;
};

// The jobs a printer takes, by their kind in the print queue.
namespace print_kinds {
inline constexpr const char* kitchen = "KOT";
inline constexpr const char* bill = "BILL";
inline constexpr const char* report = "REPORT";
} // namespace print_kinds

// A printer of this terminal.
struct PrinterSetup {
    std::string name{};
    PrinterConnection connection{};
    // Paper width in millimetres: 58 (32 columns) or 80 (48 columns).
    int width = 80;
    // "kitchen", "bill" and/or "report".
    std::vector<std::string> jobs{};
    // Whether a cash drawer hangs on it.
    bool drawer = false;

    int columns() const { return width == 58 ? 32 : 48; }
    // Whether it takes jobs of this print queue kind.
    bool takes(const std::string& kind) const;
    Json toJson() const;
    // Throws std::invalid_argument for a setup a person could not have entered.
    static PrinterSetup fromJson(const Json& json);
};

// When kitchen tickets print.
enum class KitchenTickets { OfflineOrders, EveryOrder };

// The printers of this terminal and when kitchen tickets print, as kept in the local database.
struct PrinterSettings {
    std::vector<PrinterSetup> printers{};
    KitchenTickets kitchenTickets = KitchenTickets::OfflineOrders;

    const PrinterSetup* find(const std::string& name) const;
    // The first printer that takes the kind; none when no printer does.
    const PrinterSetup* forKind(const std::string& kind) const;

    Json toJson() const;
    static PrinterSettings fromJson(const Json& json);
};

// "58" or "80"; throws std::invalid_argument otherwise.
int parsePaperWidth(const std::string& text);
// "kitchen,bill,report" in any order and subset; throws std::invalid_argument otherwise.
std::vector<std::string> parsePrinterJobs(const std::string& text);

namespace meta_keys {
inline constexpr const char* printers = "printers";
} // namespace meta_keys

} // namespace brovana
