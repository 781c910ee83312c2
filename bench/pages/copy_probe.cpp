/*
 * Prints how long the larger JSON collections of a generated workspace take to copy and to free,
 * then how long each restaurant report takes to build from the same data.
 */
#include "reports/restaurant_report.h"
#include "workspace_generator.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
using namespace brovana;
int main() {
    // Set before any data is generated, so that local times do not depend on the machine's zone.
    setenv("TZ", "Asia/Kolkata", 1); tzset();
    const std::string text = bench::generateWorkspace({}).dump();
    const Json db = Json::parse(text);
    printf("text %zu MB\n", text.size() >> 20);
    for (const char* c : {"orders", "payments", "inventory", "stockMovements", "menu"}) {
        for (int i = 0; i < 3; ++i) {
            auto t = std::chrono::steady_clock::now();
            Json copy = db.at(c);
            auto d = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
            auto t2 = std::chrono::steady_clock::now();
            // Assigning null frees the copied tree, which times the release apart from the copy.
            copy = Json();
            auto d2 = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t2).count();
            printf("%s n=%zu copy %.1f ms free %.1f ms\n", c, db.at(c).size(), d, d2);
        }
    }
    for (const auto id : reportIds()) {
        // An untimed call first keeps one-time costs out of the figure below.
        restaurantReport(db, id);
        auto t = std::chrono::steady_clock::now();
        Json rows = restaurantReport(db, id);
        auto d = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
        printf("%-26s %7zu rows %7.1f ms\n", std::string(id).c_str(), rows.size(), d);
    }
}
