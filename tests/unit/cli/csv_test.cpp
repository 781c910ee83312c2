#include "core/csv.h"

#include <gtest/gtest.h>

using namespace brovana;

TEST(CsvExport, CellsAreQuotedAndFormulasDefused) {
    const std::pair<Json, const char*> cases[] = {
        {"=SUM(A1:A2)", R"c("'=SUM(A1:A2)")c"},
        {"+1", R"c("'+1")c"},
        {"@cmd", R"c("'@cmd")c"},
        {"-5", R"c("'-5")c"},
        {"\tx", "\"'\tx\""},
        {"\rx", "\"'\rx\""},
        {-5, R"c("-5")c"},
        {2.5, R"c("2.5")c"},
        {R"c(say "hi")c", R"c("say ""hi""")c"},
        {"a,b\r\nc", "\"a,b\r\nc\""},
        {nullptr, R"c("")c"},
        {true, R"c("true")c"},
        {Json{{"a", 1}}, R"c("{""a"":1}")c"},
        {"Crème brûlée ₹", "\"Crème brûlée ₹\""},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(exportCell(value), expected) << value.dump();
}

TEST(CsvExport, DocumentColumnsAreTheUnionOfKeysWithoutSecrets) {
    const Json records = {
        {{"name", "Asha"}, {"password", "p"}, {"total", 10}},
        {{"name", "Ravi"}, {"apiKey", "k"}, {"city", "Pune"}},
        "not a record",
    };
    EXPECT_EQ(exportCsv(records), "\"name\",\"total\",\"city\"\r\n"
                                  "\"Asha\",\"10\",\"\"\r\n"
                                  "\"Ravi\",\"\",\"Pune\"\r\n"
                                  "\"\",\"\",\"\"");
    EXPECT_EQ(exportCsv(Json::array({{{"password", "p"}, {"apiKey", "k"}}, {{"secret", "s"}}})),
              "\r\n\r\n");
    EXPECT_EQ(exportCsv(Json::array()), "");
}
