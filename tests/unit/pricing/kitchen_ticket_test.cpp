/*
 * Compares the full text of kitchen tickets made from order Json, so spacing and line breaks count
 * as much as the words. One order fills most fields, the other leaves out the type, the table and
 * the outlet name, and together they show which lines appear and which are dropped.
 */
#include "pricing/kitchen_ticket.h"

#include <gtest/gtest.h>

namespace brovana {
namespace {

TEST(KitchenTicket, OfflineDineInOrder) {
    // The list holds a plain string, which must be skipped without leaving a line. The empty notes
    // of the soda and of the order print nothing either, and the quantity 1.0 appears as 1.
    const Json order = {{"id", "OFF-1A2B-7"},
                        {"type", "Dine-in"},
                        {"table", "T4"},
                        {"createdAt", "2024-05-01T10:15:00.000Z"},
                        {"items",
                         {{{"qty", 2}, {"name", "Paneer Tikka"}, {"notes", "less spicy"}},
                          {{"qty", 1.0}, {"name", "Lime Soda"}, {"notes", ""}},
                          "not an item"}},
                        {"notes", ""},
                        {"offline", true}};
    EXPECT_EQ(kitchenTicket(order, "Main Street"), "Main Street\n"
                                                   "KOT OFF-1A2B-7  Dine-in\n"
                                                   "Table T4  2024-05-01T10:15:00.000Z\n"
                                                   "--------------------------------\n"
                                                   "2 x Paneer Tikka\n"
                                                   "   less spicy\n"
                                                   "1 x Lime Soda\n"
                                                   "(taken offline)\n");
}

TEST(KitchenTicket, TakeawayWithoutTableNamesOrderNotesAndFractions) {
    const Json order = {{"id", 88},
                        {"createdAt", "2024-05-01T11:00:00.000Z"},
                        {"items",
                         {{{"qty", 0.5}, {"name", "Kulfi"}},
                          {{"qty", 3.0}, {"name", "Naan"}},
                          {{"qty", "1.5"}, {"name", "Lassi"}}}},
                        {"notes", "Ring bell"}};
    // An empty outlet name gives the general heading. Without a type the two separating spaces
    // stay after the id, and without a table the time stands alone. Quantities given as text print
    // like numbers.
    EXPECT_EQ(kitchenTicket(order, ""), "KITCHEN ORDER\n"
                                        "KOT 88  \n"
                                        "2024-05-01T11:00:00.000Z\n"
                                        "--------------------------------\n"
                                        "0.5 x Kulfi\n"
                                        "3 x Naan\n"
                                        "1.5 x Lassi\n"
                                        "Note: Ring bell\n");
}

} // namespace
} // namespace brovana
