/*
 * Turns printer settings from text and JSON into checked values and back, and picks the printer
 * for a job. Connection strings pass through PrinterConnection::parse and text, which PrinterSetup
 * uses for its JSON form; PrinterSettings holds the list of setups and searches it in order. Input
 * that breaks a rule is refused with std::invalid_argument, whose message is worded for a person.
 */
#include "offline/printer_setup.h"

#include "core/records.h"
#include "pricing/amounts.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace brovana {

namespace {

using pricing::member;

constexpr const char* tcpPrefix = "tcp://";
constexpr const char* filePrefix = "file:";
constexpr const char* folderPrefix = "folder:";
// The names accepted in JSON and in job lists. PrinterSetup::takes maps job kinds to these same
// names, so a new one has to be added there too.
constexpr std::array<const char*, 3> jobNames = {"kitchen", "bill", "report"};

// Being noreturn, it can end a function that returns a value, as in parse and parsePaperWidth.
[[noreturn]] void refuse(const std::string& message) {
    throw std::invalid_argument(message);
}

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

// At most five digits are converted, so the number cannot overflow. Empty text, signs and letters
// become 0 and fail the range check, as does 70000.
std::uint16_t parsePort(const std::string& text) {
    const bool digits =
        !text.empty() && text.size() <= 5 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const long port = digits ? std::stol(text) : 0;
    if (port < 1 || port > 65535)
        refuse("The printer port must be a number from 1 to 65535.");
    return static_cast<std::uint16_t>(port);
}

// From "[::1]:9100" the closing bracket is at 4, the host becomes "::1" and the rest ":9100" gives
// the port. Without a port the connection keeps its default. An IPv6 address without brackets is
// refused, because everything after its first colon is read as a port.
PrinterConnection parseTcp(const std::string& rest) {
    PrinterConnection connection{.kind = PrinterConnection::Kind::Tcp};
    std::string host = rest;
    // "[::1]:9100": an IPv6 address in brackets.
    if (rest.starts_with("[")) {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos)
            refuse("The printer address has an opening \"[\" without a closing \"]\".");
        host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty()) {
            if (!after.starts_with(":"))
                refuse("Only a port may follow the printer address.");
            connection.port = parsePort(after.substr(1));
        }
        if (host.empty() || !std::all_of(host.begin(), host.end(),
                                         [](char c) { return isHostCharacter(c) || c == ':'; }))
            refuse("The printer address is not an IPv6 address.");
    } else {
        if (const std::size_t colon = rest.find(':'); colon != std::string::npos) {
            host = rest.substr(0, colon);
            connection.port = parsePort(rest.substr(colon + 1));
        }
        if (host.empty())
            refuse("The printer connection names no host: write tcp://HOST or tcp://HOST:PORT.");
        if (!std::all_of(host.begin(), host.end(), isHostCharacter))
            refuse("The printer host may hold only letters, digits, \".\", \"-\" and \"_\".");
    }
    connection.target = host;
    return connection;
}

} // namespace

PrinterConnection PrinterConnection::parse(const std::string& text) {
    const auto pathAfter = [&](const char* prefix, Kind kind) {
        std::string path = text.substr(std::string(prefix).size());
        // The path is otherwise taken as written. A zero character is refused because system calls
        // would end the path there.
        if (path.empty() || path.find('\0') != std::string::npos)
            refuse(std::string("The printer connection ") + prefix + " needs a path after it.");
        return PrinterConnection{.kind = kind, .target = path};
    };
    if (text.starts_with(tcpPrefix))
        return parseTcp(text.substr(std::string(tcpPrefix).size()));
    if (text.starts_with(filePrefix))
        return pathAfter(filePrefix, Kind::File);
    if (text.starts_with(folderPrefix))
        return pathAfter(folderPrefix, Kind::Folder);
    refuse("A printer connection is tcp://HOST[:PORT], file:PATH or folder:PATH.");
}

std::string PrinterConnection::text() const {
    switch (kind) {
    case Kind::Tcp: {
        const bool v6 = target.find(':') != std::string::npos;
        return tcpPrefix + (v6 ? "[" + target + "]" : target) + ":" + std::to_string(port);
    }
    case Kind::File:
        return filePrefix + target;
    case Kind::Folder:
        break;
    }
    return folderPrefix + target;
}

// An unknown kind maps to "", which the checked job lists cannot contain, so no such printer takes
// it.
bool PrinterSetup::takes(const std::string& kind) const {
    const char* job = kind == print_kinds::kitchen  ? "kitchen"
                      : kind == print_kinds::bill   ? "bill"
                      : kind == print_kinds::report ? "report"
                                                    : "";
    return std::find(jobs.begin(), jobs.end(), job) != jobs.end();
}

Json PrinterSetup::toJson() const {
    return {{"name", name},
            {"connection", connection.text()},
            {"width", width},
            {"jobs", jobs},
            {"drawer", drawer}};
}

PrinterSetup PrinterSetup::fromJson(const Json& json) {
    PrinterSetup setup;
    setup.name = label(member(json, "name"));
    if (setup.name.empty())
        refuse("A printer needs a name.");
    setup.connection = PrinterConnection::parse(label(member(json, "connection")));
    // The number is cut to a whole one before the check: 58.9 passes as 58, while 72 is refused.
    setup.width = parsePaperWidth(std::to_string(static_cast<int>(number(member(json, "width")))));
    // A missing list leaves the printer without jobs. forKind then never picks it, but a job can
    // still be assigned to it by name.
    if (const Json& jobs = member(json, "jobs"); jobs.is_array())
        for (const Json& job : jobs)
            setup.jobs.push_back(label(job));
    for (const std::string& job : setup.jobs)
        if (std::find_if(jobNames.begin(), jobNames.end(),
                         [&](const char* n) { return job == n; }) == jobNames.end())
            refuse("A printer takes kitchen, bill or report jobs, not \"" + job + "\".");
    setup.drawer = member(json, "drawer") == true;
    return setup;
}

// The pointer leads into printers, so it holds only while these settings live and the list is
// unchanged.
const PrinterSetup* PrinterSettings::find(const std::string& name) const {
    const auto found = std::find_if(printers.begin(), printers.end(),
                                    [&](const PrinterSetup& p) { return p.name == name; });
    return found == printers.end() ? nullptr : &*found;
}

// List order is priority: of two printers that take bills, the earlier one gets them. Null when
// none does.
const PrinterSetup* PrinterSettings::forKind(const std::string& kind) const {
    const auto found = std::find_if(printers.begin(), printers.end(),
                                    [&](const PrinterSetup& p) { return p.takes(kind); });
    return found == printers.end() ? nullptr : &*found;
}

Json PrinterSettings::toJson() const {
    Json list = Json::array();
    for (const PrinterSetup& printer : printers)
        list.push_back(printer.toJson());
    return {{"printers", std::move(list)},
            {"kitchenTickets",
             kitchenTickets == KitchenTickets::EveryOrder ? "every-order" : "offline-orders"}};
}

PrinterSettings PrinterSettings::fromJson(const Json& json) {
    PrinterSettings settings;
    // One refused printer refuses the whole settings, and PrintQueue::settings then falls back to
    // the defaults.
    for (const Json& printer : records(member(json, "printers")))
        settings.printers.push_back(PrinterSetup::fromJson(printer));
    // Any other value, or none, keeps the default choice.
    if (label(member(json, "kitchenTickets")) == "every-order")
        settings.kitchenTickets = KitchenTickets::EveryOrder;
    return settings;
}

int parsePaperWidth(const std::string& text) {
    if (text == "58")
        return 58;
    if (text == "80")
        return 80;
    refuse("The paper width is 58 or 80 (millimetres).");
}

// For "kitchen,bill,kitchen" the entries start at 0, 8 and 13, and the repeated one is dropped.
// The loop also runs when at equals the size, so empty text or a trailing comma yields an empty
// entry and is refused. Spaces are not trimmed, so "kitchen, bill" is refused too.
std::vector<std::string> parsePrinterJobs(const std::string& text) {
    std::vector<std::string> jobs;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string job = text.substr(at, comma - at);
        if (std::find_if(jobNames.begin(), jobNames.end(),
                         [&](const char* n) { return job == n; }) == jobNames.end())
            refuse("Printer jobs are a list of kitchen, bill and report, such as kitchen,bill.");
        if (std::find(jobs.begin(), jobs.end(), job) == jobs.end())
            jobs.push_back(job);
        at = comma + 1;
    }
    return jobs;
}

} // namespace brovana
