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

// A secret nested in a record or list cell (a staff profile, a connection's settings) is left out
// of the file just as a secret column is; everything else in the cell stays.
TEST(CsvExport, SecretsNestedInsideCellsAreLeftOut) {
    const Json records = Json::array(
        {{{"name", "Asha"},
          {"profile", {{"email", "asha@example.com"}, {"passwordHash", "h"}}},
          {"connections", Json::array({{{"provider", "ai"}, {"apiKey", "k"}, {"enabled", true}},
                                       {{"secret", "s"}}})}}});
    const std::string csv = exportCsv(records);
    for (const char* secret :
         {"passwordHash", "apiKey", "secret", "\"\"h\"\"", "\"\"k\"\"", "\"\"s\"\""})
        EXPECT_EQ(csv.find(secret), std::string::npos) << secret << " in " << csv;
    for (const char* kept : {"asha@example.com", "\"\"provider\"\":\"\"ai\"\"", "enabled"})
        EXPECT_NE(csv.find(kept), std::string::npos) << kept << " missing from " << csv;
}
