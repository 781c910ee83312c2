/*
 * Builds the starting data of a sandbox restaurant as JSON: the settings, the outlets and, for one
 * outlet at a time, a catalogue of menu, stock, tables, customers and offers. seedCatalog is the
 * centre: it turns the fixed dish and stock tables into records, adds the results of the smaller
 * builders and returns one object. The records refer to each other by id strings, such as a recipe
 * naming a stock item and a stock item naming a vendor, and no code here checks those links.
 * Nothing is random or kept between calls, so the same outlet id gives the same data again.
 */
#include "sandbox/seed.h"

namespace brovana::sandbox {

namespace {

// Rows are filled by position in kDishes, so a new or moved field means changing every row. The id
// must start with "dish-", since dishRecord cuts five characters off it, and the ingredient must
// be the id of a row in kStock.
struct Dish {
    const char* id;
    const char* name;
    const char* category;
    // Rupees per portion before tax; order history converts it to hundredths, so 60 becomes 6000.
    double price;
    const char* foodType;
    const char* emoji;
    const char* ingredient; // main stock item used per portion
    // Counted in the unit of the stock row: 0.2 of "inv-rice" is 0.2 kg, and 0.1 of "inv-milk" is
    // 0.1 l.
    double portion;
};

// The menu of every outlet; the harbour outlet lists the same dishes.
const Dish kDishes[] = {
    {"dish-samosa", "Samosa", "Starters", 60, "veg", "🥟", "inv-potato", 0.1},
    {"dish-paneer-tikka", "Paneer Tikka", "Starters", 240, "veg", "🧀", "inv-paneer", 0.15},
    {"dish-chicken-tikka", "Chicken Tikka", "Starters", 280, "non-veg", "🍗", "inv-chicken", 0.2},
    {"dish-hara-kebab", "Hara Bhara Kebab", "Starters", 190, "veg", "🥬", "inv-spinach", 0.1},
    {"dish-fish-fry", "Amritsari Fish Fry", "Starters", 320, "non-veg", "🐟", "inv-fish", 0.2},
    {"dish-gobi-65", "Gobi 65", "Starters", 180, "veg", "🥦", "inv-cauliflower", 0.15},
    {"dish-chilli-paneer", "Chilli Paneer", "Starters", 230, "veg", "🌶️", "inv-paneer", 0.15},
    {"dish-butter-chicken", "Butter Chicken", "Mains", 360, "non-veg", "🍛", "inv-chicken", 0.25},
    {"dish-dal-makhani", "Dal Makhani", "Mains", 250, "veg", "🥣", "inv-lentils", 0.12},
    {"dish-paneer-butter", "Paneer Butter Masala", "Mains", 290, "veg", "🧈", "inv-paneer", 0.18},
    {"dish-chole", "Chole Masala", "Mains", 210, "veg", "🫘", "inv-chickpeas", 0.12},
    {"dish-rogan-josh", "Mutton Rogan Josh", "Mains", 420, "non-veg", "🍖", "inv-mutton", 0.25},
    {"dish-palak-paneer", "Palak Paneer", "Mains", 270, "veg", "🥬", "inv-spinach", 0.2},
    {"dish-fish-curry", "Goan Fish Curry", "Mains", 380, "non-veg", "🐠", "inv-fish", 0.25},
    {"dish-veg-kolhapuri", "Veg Kolhapuri", "Mains", 230, "veg", "🥕", "inv-potato", 0.15},
    {"dish-kadai-chicken", "Kadai Chicken", "Mains", 340, "non-veg", "🍗", "inv-chicken", 0.25},
    {"dish-veg-biryani", "Veg Biryani", "Rice", 240, "veg", "🍚", "inv-rice", 0.2},
    {"dish-chicken-biryani", "Chicken Biryani", "Rice", 320, "non-veg", "🍛", "inv-rice", 0.2},
    {"dish-mutton-biryani", "Mutton Biryani", "Rice", 390, "non-veg", "🍖", "inv-rice", 0.2},
    {"dish-jeera-rice", "Jeera Rice", "Rice", 150, "veg", "🍚", "inv-rice", 0.15},
    {"dish-curd-rice", "Curd Rice", "Rice", 140, "veg", "🥛", "inv-rice", 0.12},
    {"dish-butter-naan", "Butter Naan", "Breads", 60, "veg", "🫓", "inv-flour", 0.08},
    {"dish-garlic-naan", "Garlic Naan", "Breads", 70, "veg", "🧄", "inv-flour", 0.08},
    {"dish-tandoori-roti", "Tandoori Roti", "Breads", 35, "veg", "🫓", "inv-flour", 0.06},
    {"dish-laccha-paratha", "Laccha Paratha", "Breads", 65, "veg", "🫓", "inv-flour", 0.08},
    {"dish-kulcha", "Amritsari Kulcha", "Breads", 90, "veg", "🫓", "inv-flour", 0.1},
    {"dish-masala-dosa", "Masala Dosa", "South Indian", 150, "veg", "🥞", "inv-rice", 0.1},
    {"dish-idli", "Idli Sambar", "South Indian", 100, "veg", "⚪", "inv-rice", 0.08},
    {"dish-vada", "Medu Vada", "South Indian", 110, "veg", "🍩", "inv-lentils", 0.08},
    {"dish-uttapam", "Onion Uttapam", "South Indian", 140, "veg", "🧅", "inv-rice", 0.1},
    {"dish-gulab-jamun", "Gulab Jamun", "Desserts", 90, "veg", "🍮", "inv-milk", 0.1},
    {"dish-rasmalai", "Rasmalai", "Desserts", 120, "veg", "🍨", "inv-milk", 0.15},
    {"dish-kulfi", "Malai Kulfi", "Desserts", 110, "veg", "🍦", "inv-milk", 0.15},
    {"dish-brownie", "Walnut Brownie", "Desserts", 160, "veg", "🍫", "inv-flour", 0.05},
    {"dish-masala-chai", "Masala Chai", "Beverages", 40, "veg", "☕", "inv-milk", 0.1},
    {"dish-filter-coffee", "Filter Coffee", "Beverages", 60, "veg", "☕", "inv-milk", 0.1},
    {"dish-lassi", "Sweet Lassi", "Beverages", 90, "veg", "🥛", "inv-milk", 0.2},
    {"dish-lime-soda", "Fresh Lime Soda", "Beverages", 80, "veg", "🍋", "inv-lime", 0.05},
    {"dish-mango-shake", "Mango Shake", "Beverages", 130, "veg", "🥭", "inv-milk", 0.2},
    {"dish-cold-coffee", "Cold Coffee", "Beverages", 140, "veg", "🧋", "inv-milk", 0.2},
    {"dish-seasonal-soup", "Soup of the Day", "Soups", 120, "veg", "🍲", "inv-potato", 0.1},
    {"dish-chicken-soup", "Chicken Clear Soup", "Soups", 150, "non-veg", "🍜", "inv-chicken", 0.1},
    {"dish-catch-of-day", "Catch of the Day", "Specials", 550, "non-veg", "🦐", "inv-fish", 0.3},
    {"dish-truffle-fries", "Truffle Fries", "Specials", 260, "veg", "🍟", "inv-potato", 0.2},
};

// Filled by position like Dish. The id must start with "inv-", because seedCatalog skips four
// characters of it to build the batch id.
struct Stock {
    const char* id;
    const char* name;
    const char* category;
    // Stock on hand for every outlet except the harbour one, which gets 80 % of it.
    double quantity;
    const char* unit;
    double cost;
    double minimum;
    double restockTo;
    // Must match an id in the vendors list that seedCatalog writes out by hand, so rename both
    // together.
    const char* vendorId;
};

// Paneer (6 of 8), fish (3 of 5) and milk (18 of 20) start below their minimum, which gives
// low-stock cases from the start; with the harbour factor of 0.8 it is still the same three rows.
// Each ingredient named in kDishes needs a row here.
const Stock kStock[] = {
    {"inv-potato", "Potato", "Vegetables", 42, "kg", 30, 10, 60, "ven-greens"},
    {"inv-paneer", "Paneer", "Dairy", 6, "kg", 380, 8, 25, "ven-dairy"},
    {"inv-chicken", "Chicken", "Meat", 28, "kg", 240, 10, 40, "ven-meat"},
    {"inv-mutton", "Mutton", "Meat", 9, "kg", 720, 5, 20, "ven-meat"},
    {"inv-fish", "Fish", "Seafood", 3, "kg", 560, 5, 15, "ven-meat"},
    {"inv-spinach", "Spinach", "Vegetables", 7, "kg", 60, 4, 15, "ven-greens"},
    {"inv-cauliflower", "Cauliflower", "Vegetables", 11, "kg", 45, 5, 20, "ven-greens"},
    {"inv-lentils", "Black Lentils", "Dry goods", 24, "kg", 140, 8, 40, "ven-grocer"},
    {"inv-chickpeas", "Chickpeas", "Dry goods", 18, "kg", 110, 6, 30, "ven-grocer"},
    {"inv-rice", "Basmati Rice", "Dry goods", 55, "kg", 120, 20, 80, "ven-grocer"},
    {"inv-flour", "Wheat Flour", "Dry goods", 35, "kg", 45, 15, 60, "ven-grocer"},
    {"inv-milk", "Milk", "Dairy", 18, "l", 60, 20, 50, "ven-dairy"},
    {"inv-lime", "Lime", "Vegetables", 4, "kg", 90, 2, 8, "ven-greens"},
    {"inv-oil", "Sunflower Oil", "Dry goods", 20, "l", 150, 10, 40, "ven-grocer"},
};

// Turns a table row into a menu record. The common fields come first, then fixed lists of ids add
// variants, add-ons, variable pricing or unavailability to a few dishes. Renaming a dish in
// kDishes without changing those lists silently drops its extras.
Json dishRecord(const Dish& dish, bool harbour) {
    // A std::string makes the == tests below compare text; two const char* pointers would be
    // compared by address.
    const std::string id = dish.id;
    // The sku reuses the id without its prefix: substr(5) turns "dish-samosa" into "SKU-samosa".
    // The explicit Json::array calls keep one-element lists as arrays. The recipe holds a single
    // ingredient, which order history multiplies by the number of portions sold.
    Json item = {
        {"id", id},
        {"name", dish.name},
        {"category", dish.category},
        {"price", dish.price},
        {"foodType", dish.foodType},
        {"emoji", dish.emoji},
        {"description", std::string(dish.name) + ", made fresh in our kitchen."},
        {"available", true},
        {"sku", "SKU-" + id.substr(5)},
        {"taxIds", Json::array({"tax-gst-5"})},
        {"recipe", Json::array({{{"ingredientId", dish.ingredient}, {"quantity", dish.portion}}})}};
    // A half portion costs 60 % of the full price: butter chicken at 360 gives 216 for half. The
    // full variant repeats the dish price, so an order line that charges the dish price is right
    // for it.
    if (id == "dish-butter-chicken" || id == "dish-chicken-biryani" || id == "dish-paneer-tikka")
        item["variants"] =
            Json::array({{{"id", "half"}, {"name", "Half"}, {"price", dish.price * 0.6}},
                         {{"id", "full"}, {"name", "Full"}, {"price", dish.price}}});
    // Dishes outside this list get no addonGroups key, and order history tests for the key before
    // it records an extra. The id "extra-butter" and its price of 25 are written out again there,
    // so change both together.
    if (id == "dish-masala-dosa" || id == "dish-butter-chicken" || id == "dish-veg-biryani" ||
        id == "dish-cold-coffee")
        item["addonGroups"] = Json::array(
            {{{"id", "extras"},
              {"name", "Extras"},
              {"options",
               Json::array({{{"id", "extra-cheese"}, {"name", "Extra cheese"}, {"price", 40}},
                            {{"id", "extra-butter"}, {"name", "Extra butter"}, {"price", 25}},
                            {{"id", "extra-raita"}, {"name", "Raita"}, {"price", 50}}})}}});
    // OrderHistory tests only whether this key is present, not its value, so writing false on the
    // other dishes would drop them from generated orders.
    if (id == "dish-catch-of-day" || id == "dish-seasonal-soup")
        item["variablePricing"] = true;
    // Fish curry and kulcha are unavailable at every outlet, rogan josh only at the harbour one.
    // They stay on the menu with the earlier true overwritten, and OrderHistory leaves them out of
    // its orders.
    if (id == "dish-fish-curry" || id == "dish-kulcha" || (harbour && id == "dish-rogan-josh"))
        item["available"] = false;
    return item;
}

// The same combos go to every outlet. The guest chooses from groups whose options add a surcharge
// to the base price: the thali at 320 with paneer butter masala (40), garlic naan (10) and
// rasmalai (30) comes to 400. Each itemId must be the id of a row in kDishes.
Json combos() {
    return Json::array(
        {{{"id", "combo-thali"},
          {"name", "Veg Thali"},
          {"category", "Combos"},
          {"price", 320},
          {"emoji", "🍱"},
          {"description", "A main, a bread and a dessert."},
          {"taxIds", Json::array({"tax-gst-5"})},
          {"groups",
           Json::array(
               {{{"id", "main"},
                 {"name", "Main"},
                 {"options", Json::array({{{"itemId", "dish-dal-makhani"}, {"surcharge", 0}},
                                          {{"itemId", "dish-paneer-butter"}, {"surcharge", 40}}})}},
                {{"id", "bread"},
                 {"name", "Bread"},
                 {"options", Json::array({{{"itemId", "dish-butter-naan"}, {"surcharge", 0}},
                                          {{"itemId", "dish-garlic-naan"}, {"surcharge", 10}}})}},
                {{"id", "dessert"},
                 {"name", "Dessert"},
                 {"options", Json::array({{{"itemId", "dish-gulab-jamun"}, {"surcharge", 0}},
                                          {{"itemId", "dish-rasmalai"}, {"surcharge", 30}}})}}})}},
         {{"id", "combo-biryani-meal"},
          {"name", "Biryani Meal"},
          {"category", "Combos"},
          {"price", 399},
          {"emoji", "🍛"},
          {"description", "Chicken biryani with a drink."},
          {"taxIds", Json::array({"tax-gst-5"})},
          {"groups",
           Json::array(
               {{{"id", "drink"},
                 {"name", "Drink"},
                 {"options", Json::array({{{"itemId", "dish-lime-soda"}, {"surcharge", 0}},
                                          {{"itemId", "dish-lassi"}, {"surcharge", 20}}})}}})}}});
}

// Makes tables T1 to T12. Generated dine-in orders draw their table from the same range, so
// changing the count here needs the same change in OrderHistory::add. An outlet id shorter than
// four characters makes substr throw std::out_of_range.
Json tables(const std::string& outletId) {
    Json result = Json::array();
    // Read with the same index as seats, so index 5 is a private table for eight. Both arrays need
    // six entries to match the i % 6 below.
    const char* areas[] = {"Indoor", "Indoor", "Indoor", "Patio", "Patio", "Private"};
    const int seats[] = {2, 4, 4, 4, 6, 8};
    // Twelve tables run through the six layouts twice: T1 and T7 are both indoor tables for two.
    for (int i = 0; i < 12; ++i) {
        const std::string id = "T" + std::to_string(i + 1);
        // Indexes 2 and 5 make T3 and T6 occupied at every outlet. The qrToken carries the outlet
        // id without "out-", as in "table-main-T3", so equal table ids at two outlets still get
        // different tokens.
        result.push_back({{"id", id},
                          {"name", "Table " + std::to_string(i + 1)},
                          {"area", areas[i % 6]},
                          {"seats", seats[i % 6]},
                          {"status", i == 2 || i == 5 ? "Occupied" : "Available"},
                          {"qrToken", "table-" + outletId.substr(4) + "-" + id}});
    }
    return result;
}

// Makes cus-1 to cus-12, the same for every outlet. Generated orders refer to these ids by number,
// so the range must stay in step with the pick(12) for the customer in OrderHistory::add.
Json customers() {
    const char* names[] = {"Aarav Sharma", "Diya Patel",  "Kabir Mehta", "Meera Iyer",
                           "Rohan Gupta",  "Sara Khan",   "Vikram Rao",  "Ananya Das",
                           "Ishaan Nair",  "Priya Menon", "Arjun Singh", "Neha Joshi"};
    Json result = Json::array();
    // The loop count must not exceed the number of names. Adding to 10000000 keeps the end of the
    // phone number at eight digits: index 2 gives 10015838. Wallets cycle through 500, 120 and 0,
    // points grow by 35 up to 385, and indexes 0, 4 and 8 are Gold.
    for (int i = 0; i < 12; ++i)
        result.push_back({{"id", "cus-" + std::to_string(i + 1)},
                          {"name", names[i]},
                          {"phone", "+91 98" + std::to_string(10000000 + i * 7919)},
                          {"email", "guest" + std::to_string(i + 1) + "@example.test"},
                          {"walletBalance", i % 3 == 0   ? 500.0
                                            : i % 3 == 1 ? 120.0
                                                         : 0.0},
                          {"points", i * 35},
                          {"tier", i % 4 == 0 ? "Gold" : "Silver"}});
    return result;
}

} // namespace

// seedCatalog embeds this record in every catalogue. The tax rate of 5 and the service of 5 are
// repeated as factors of 0.05 in OrderHistory::add, which does not read this record, so change
// them together.
Json seedSettings() {
    // roundBills fits the generated orders, whose totals are rounded to the nearest ten rupees,
    // and so does the Exclusive tax mode, as their tax is added on top of the net price.
    return {
        {"name", "Sandbox Bistro"},
        {"currency", "INR"},
        {"city", "Bengaluru"},
        {"address", "12 Main Street, Indiranagar, Bengaluru"},
        {"taxRegime", "India GST"},
        {"gstSupply", "Intrastate"},
        {"taxRate", 5},
        {"taxMode", "Exclusive"},
        {"service", 5},
        {"roundBills", true},
        {"gstin", "29ABCDE1234F1Z5"},
        {"deliverySlots", Json::array({{{"id", "slot-lunch"}, {"name", "Lunch 12:00-14:00"}},
                                       {{"id", "slot-evening"}, {"name", "Evening 17:00-19:00"}},
                                       {{"id", "slot-dinner"}, {"name", "Dinner 19:00-22:00"}}})},
        {"reservationsEnabled", true},
        {"selfJoin", true}};
}

// The part of an id after "out-" is reused in table tokens, order ids and invoice numbers, so keep
// the prefix and keep the rest unique. "out-harbour" is also the exact text that seedCatalog tests
// for. The archived outlet supplies the closed case.
Json seedOutlets() {
    return Json::array({{{"id", "out-main"},
                         {"name", "Main Street"},
                         {"status", "active"},
                         {"slug", "sandbox-bistro-main"},
                         {"address", "12 Main Street, Bengaluru"},
                         {"open", true}},
                        {{"id", "out-harbour"},
                         {"name", "Harbour Road"},
                         {"status", "active"},
                         {"slug", "sandbox-bistro-harbour"},
                         {"address", "4 Harbour Road, Kochi"},
                         {"open", true}},
                        {{"id", "out-old"},
                         {"name", "Old Town (closed)"},
                         {"status", "archived"},
                         {"slug", "sandbox-bistro-old"},
                         {"address", "9 Fort Lane, Mysuru"},
                         {"open", false}}});
}

// Builds the whole catalogue of one outlet. The id is not checked against seedOutlets: another id
// of at least four characters gets the main outlet's menu and stock, with its own text in the
// table tokens.
Json seedCatalog(const std::string& outletId) {
    const bool harbour = outletId == "out-harbour";
    Json menu = Json::array();
    for (const Dish& dish : kDishes)
        menu.push_back(dishRecord(dish, harbour));
    Json inventory = Json::array();
    // Filled in the same loop as inventory, so every stock item has exactly one batch.
    Json batches = Json::array();
    for (const Stock& stock : kStock) {
        // Potato is 42 kg at the main outlet and 42 * 0.8 = 33.6 kg at the harbour outlet. The
        // minimum and restockTo levels are not scaled.
        inventory.push_back({{"id", stock.id},
                             {"name", stock.name},
                             {"category", stock.category},
                             {"quantity", harbour ? stock.quantity * 0.8 : stock.quantity},
                             {"unit", stock.unit},
                             {"cost", stock.cost},
                             {"minimum", stock.minimum},
                             {"restockTo", stock.restockTo},
                             {"vendorId", stock.vendorId},
                             {"archived", false}});
        // stock.id + 4 moves the pointer past "inv-", so "inv-potato" gives "bat-potato". The
        // batch holds half of the table quantity without the harbour factor: 21 kg of potato,
        // which is still below the 33.6 kg on hand there. The category is wrapped in std::string
        // to compare text, not addresses, and dry goods get the later expiry.
        batches.push_back(
            {{"id", std::string("bat-") + (stock.id + 4)},
             {"itemId", stock.id},
             {"quantity", stock.quantity / 2},
             {"expiry", std::string(stock.category) == "Dry goods" ? "2027-06-30" : "2026-12-24"}});
    }
    // Several ids below are used elsewhere and must keep their spelling: dishes and combos point
    // to "tax-gst-5", stock rows to the vendors, and generated payments to cash, card and upi.
    // Generated orders also repeat the offer name "Happy hours 10%" as plain text. Dine-in is the
    // one default option and the one that requires a table, which fits generated orders, where
    // only that type carries a table.
    return {
        {"settings", seedSettings()},
        {"menu", menu},
        {"combos", combos()},
        {"categories", Json::array({{{"id", "cat-starters"}, {"name", "Starters"}},
                                    {{"id", "cat-mains"}, {"name", "Mains"}},
                                    {{"id", "cat-rice"}, {"name", "Rice"}},
                                    {{"id", "cat-breads"}, {"name", "Breads"}},
                                    {{"id", "cat-desserts"}, {"name", "Desserts"}},
                                    {{"id", "cat-beverages"}, {"name", "Beverages"}}})},
        {"taxes", Json::array({{{"id", "tax-gst-5"},
                                {"name", "GST 5%"},
                                {"rate", 5},
                                {"type", "Exclusive"},
                                {"enabled", true}},
                               {{"id", "tax-gst-18"},
                                {"name", "GST 18%"},
                                {"rate", 18},
                                {"type", "Exclusive"},
                                {"enabled", true}},
                               {{"id", "tax-cess"},
                                {"name", "Cess 1%"},
                                {"rate", 1},
                                {"type", "Exclusive"},
                                {"enabled", false}}})},
        {"diningOptions",
         Json::array(
             {{{"id", "dine-in"},
               {"name", "Dine-in"},
               {"enabled", true},
               {"isDefault", true},
               {"requiresTable", true}},
              {{"id", "takeaway"}, {"name", "Takeaway"}, {"enabled", true}, {"isDefault", false}},
              {{"id", "delivery"}, {"name", "Delivery"}, {"enabled", true}, {"isDefault", false}},
              {{"id", "drive-thru"}, {"name", "Drive-thru"}, {"enabled", false}}})},
        {"paymentTypes", Json::array({{{"id", "cash"}, {"name", "Cash"}, {"kind", "Cash"}},
                                      {{"id", "card"}, {"name", "Card"}, {"kind", "Card"}},
                                      {{"id", "upi"}, {"name", "UPI"}, {"kind", "UPI"}},
                                      {{"id", "wallet"}, {"name", "Wallet"}, {"kind", "Wallet"}}})},
        {"tables", tables(outletId)},
        {"customers", customers()},
        {"vendors",
         Json::array(
             {{{"id", "ven-greens"}, {"name", "Green Valley Farms"}, {"phone", "+91 80 4000 1001"}},
              {{"id", "ven-dairy"}, {"name", "Nandi Dairy"}, {"phone", "+91 80 4000 1002"}},
              {{"id", "ven-meat"},
               {"name", "Coastal Meats & Seafood"},
               {"phone", "+91 80 4000 1003"}},
              {{"id", "ven-grocer"},
               {"name", "Metro Wholesale Grocers"},
               {"phone", "+91 80 4000 1004"}}})},
        {"inventory", inventory},
        {"batches", batches},
        {"drivers",
         Json::array({{{"id", "usr-rider"}, {"name", "Ravi Rider"}, {"phone", "+91 90000 00005"}},
                      {{"id", "drv-2"}, {"name", "Sunil Kumar"}, {"phone", "+91 90000 00015"}}})},
        {"offers", Json::array({{{"id", "off-happy"},
                                 {"name", "Happy hours 10%"},
                                 {"discount", 10},
                                 {"type", "percentage"},
                                 {"active", true}},
                                {{"id", "off-flat50"},
                                 {"name", "Flat 50 over 500"},
                                 {"discount", 50},
                                 {"type", "fixed"},
                                 {"active", true}}})},
        {"fxRates", Json::array({{{"id", "fx-usd"}, {"currency", "USD"}, {"rate", 0.012}},
                                 {{"id", "fx-eur"}, {"currency", "EUR"}, {"rate", 0.011}}})},
    };
}

} // namespace brovana::sandbox
