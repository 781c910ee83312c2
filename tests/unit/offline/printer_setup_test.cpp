/*
 * Checks the text forms of printer settings: connections, paper widths and job lists, then the
 * routing of print kinds to printers and the JSON round trip. Bad text is refused with
 * std::invalid_argument, and for connections the exact message is part of what is checked.
 */
#include "offline/printer_setup.h"

#include <gtest/gtest.h>

namespace brovana::test {
namespace {

using Kind = PrinterConnection::Kind;

TEST(PrinterSetup, ConnectionTexts) {
    struct Case {
        std::string text;
        Kind kind;
        std::string target;
        std::uint16_t port;
        std::string written;
    };
    const Case cases[] = {
        {"tcp://192.168.1.50", Kind::Tcp, "192.168.1.50", 9100, "tcp://192.168.1.50:9100"},
        {"tcp://kitchen-printer.local:9101", Kind::Tcp, "kitchen-printer.local", 9101,
         "tcp://kitchen-printer.local:9101"},
        {"tcp://[::1]:9100", Kind::Tcp, "::1", 9100, "tcp://[::1]:9100"},
        {"file:/dev/usb/lp0", Kind::File, "/dev/usb/lp0", 9100, "file:/dev/usb/lp0"},
        {"folder:/home/cashier/tickets", Kind::Folder, "/home/cashier/tickets", 9100,
         "folder:/home/cashier/tickets"},
    };
    for (const Case& c : cases) {
        const PrinterConnection connection = PrinterConnection::parse(c.text);
        EXPECT_EQ(connection.kind, c.kind) << c.text;
        EXPECT_EQ(connection.target, c.target) << c.text;
        EXPECT_EQ(connection.port, c.port) << c.text;
        EXPECT_EQ(connection.text(), c.written);
    }
}

TEST(PrinterSetup, BadConnectionTextsAreRefusedWithAReason) {
    // The port cases sit at the edges of the range, 0 and 65536. A trailing letter is refused
    // instead of being cut off, and a colon with nothing after it is an error, not a request for
    // the default port. An address without a scheme is refused even when its host and port are
    // well formed.
    const std::pair<std::string, std::string> cases[] = {
        {"", "A printer connection is tcp://HOST[:PORT], file:PATH or folder:PATH."},
        {"192.168.1.50:9100",
         "A printer connection is tcp://HOST[:PORT], file:PATH or folder:PATH."},
        {"http://printer", "A printer connection is tcp://HOST[:PORT], file:PATH or folder:PATH."},
        {"tcp://", "The printer connection names no host: write tcp://HOST or tcp://HOST:PORT."},
        {"tcp://:9100",
         "The printer connection names no host: write tcp://HOST or tcp://HOST:PORT."},
        {"tcp://printer:0", "The printer port must be a number from 1 to 65535."},
        {"tcp://printer:65536", "The printer port must be a number from 1 to 65535."},
        {"tcp://printer:91a", "The printer port must be a number from 1 to 65535."},
        {"tcp://printer:", "The printer port must be a number from 1 to 65535."},
        {"tcp://printer/path",
         "The printer host may hold only letters, digits, \".\", \"-\" and \"_\"."},
        {"tcp://pr inter",
         "The printer host may hold only letters, digits, \".\", \"-\" and \"_\"."},
        {"tcp://[::1", "The printer address has an opening \"[\" without a closing \"]\"."},
        {"file:", "The printer connection file: needs a path after it."},
        {"folder:", "The printer connection folder: needs a path after it."},
    };
    for (const auto& [text, message] : cases) {
        try {
            PrinterConnection::parse(text);
            // Reached only when parse() did not throw. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << text << " was taken";
        } catch (const std::invalid_argument& refusal) {
            EXPECT_EQ(refusal.what(), message) << text;
        }
    }
}

TEST(PrinterSetup, WidthsJobsAndRouting) {
    EXPECT_EQ(parsePaperWidth("58"), 58);
    EXPECT_EQ(parsePaperWidth("80"), 80);
    EXPECT_THROW(parsePaperWidth("76"), std::invalid_argument);
    // The repeated "bill" is dropped and the order of first mention is kept. Below, an empty list,
    // an empty item between or after commas, and an unknown name are each refused.
    EXPECT_EQ(parsePrinterJobs("bill,kitchen,bill"), (std::vector<std::string>{"bill", "kitchen"}));
    for (const char* bad : {"", "kitchen,", "bills", "kitchen,,bill"})
        EXPECT_THROW(parsePrinterJobs(bad), std::invalid_argument) << bad;

    PrinterSettings settings;
    // Counter names no width, so its 48 columns come from the default, while Kitchen's 58 gives
    // 32.
    settings.printers = {
        {.name = "Kitchen",
         .connection = PrinterConnection::parse("tcp://127.0.0.1"),
         .width = 58,
         .jobs = {"kitchen"}},
        {.name = "Counter",
         .connection = PrinterConnection::parse("file:/dev/usb/lp0"),
         .jobs = {"bill", "report"},
         .drawer = true},
    };
    settings.kitchenTickets = KitchenTickets::EveryOrder;
    EXPECT_EQ(settings.printers[0].columns(), 32);
    EXPECT_EQ(settings.printers[1].columns(), 48);
    // The printer is chosen by its job list: only Kitchen lists "kitchen", and Counter serves both
    // bills and reports.
    EXPECT_EQ(settings.forKind(print_kinds::kitchen)->name, "Kitchen");
    EXPECT_EQ(settings.forKind(print_kinds::bill)->name, "Counter");
    EXPECT_EQ(settings.forKind(print_kinds::report)->name, "Counter");

    const PrinterSettings read = PrinterSettings::fromJson(settings.toJson());
    EXPECT_EQ(read.toJson(), settings.toJson());
    // Comparing the two JSON texts would miss a setting that toJson() leaves out, since both sides
    // would lack it. The ticket mode and the drawer flag are therefore checked on the object that
    // was read back.
    EXPECT_EQ(read.kitchenTickets, KitchenTickets::EveryOrder);
    EXPECT_TRUE(read.printers[1].drawer);
}

} // namespace
} // namespace brovana::test
