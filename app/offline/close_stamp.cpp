#include "offline/close_stamp.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

namespace brovana::close_stamp {

namespace {

std::string stampPath(const std::string& path) {
    return path + ".closed";
}

// "<size> <modification time in the file system's ticks>", or none when the file is missing.
std::optional<std::string> stampOf(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error)
        return std::nullopt;
    return std::to_string(size) + " " + std::to_string(modified.time_since_epoch().count());
}

} // namespace

bool matches(const std::string& path) {
    const std::optional<std::string> current = stampOf(path);
    std::ifstream noted(stampPath(path));
    std::string line;
    return current && std::getline(noted, line) && line == *current;
}

void note(const std::string& path) {
    // Modification times are kept in coarse ticks: a write right after this note could leave
    // the same time. Set back a little, the time noted differs from that of any later write.
    std::error_code error;
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(2), error);
    if (error)
        return;
    const std::optional<std::string> current = stampOf(path);
    if (!current)
        return;
    const std::string temporary = stampPath(path) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << *current << '\n';
        if (!out.flush())
            return;
    }
    std::error_code ignored;
    std::filesystem::rename(temporary, stampPath(path), ignored);
}

} // namespace brovana::close_stamp
