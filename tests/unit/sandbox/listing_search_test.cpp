/*
 * Posts searches as a sales user and compares the names of the leads found with a fixed table,
 * then checks which requests are refused. The queries differ in case from the names and also match
 * words that a name does not contain, such as the city.
 */
#include "core/records.h"
#include "sandbox_fixture.h"

namespace brovana::sandbox::test {
namespace {

using ListingSearchTest = SandboxTest;

// The listing search answers from the sandbox's own listings, for the platform team only.
TEST_F(ListingSearchTest, FindsListingsByNameAreaOrCity) {
    const std::string sales = signIn("sales@sandbox.test", "sales-pass-1");
    const struct {
        const char* query;
        std::vector<std::string> names;
    } cases[] = {
        {"CHENNAI", {"Marina Fish Fry", "Mylapore Tiffin Centre"}},
        {"bandra", {"Bandra Bao Bar"}},
        {"tandoor", {"Indiranagar Tandoor House"}},
        {"Atlantis", {}},
    };
    for (const auto& c : cases) {
        const Answer found =
            post("/api/platform/maps", {{"action", "search"}, {"query", c.query}}, sales);
        ASSERT_EQ(found.status, 200) << c.query;
        std::vector<std::string> names;
        for (const Json& listing : records(found.body["leads"]))
            names.push_back(label(listing["name"]));
        // Whole vectors are compared, so the order of the leads counts too. For Atlantis both are
        // empty, and the status is still 200.
        EXPECT_EQ(names, c.names) << c.query;
    }

    EXPECT_EQ(post("/api/platform/maps", {{"action", "search"}, {"query", ""}}, sales).status, 400);
    EXPECT_EQ(post("/api/platform/maps", {{"action", "import"}, {"query", "x"}}, sales).status,
              400);
    // The query is valid and the owner is signed in, so the 403 comes from the role.
    const std::string owner = signIn("owner@sandbox.test", "owner-pass-1");
    EXPECT_EQ(post("/api/platform/maps", {{"action", "search"}, {"query", "x"}}, owner).status,
              403);
    // The listings are not part of the platform state the team reads.
    EXPECT_FALSE(get("/api/platform", sales).body["state"].contains("listings"));
}

} // namespace
} // namespace brovana::sandbox::test
