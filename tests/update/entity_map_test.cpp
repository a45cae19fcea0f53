/*
 * Checks that EntityMap hands back stored FileEntity records unchanged and keeps its keys in the
 * order they were first set. Full builds a record with everything but www and error filled in,
 * ExpectSame compares two records field by field, and Keys reads the order. One test stores and
 * reads many shapes of record; the other replaces, erases and clears.
 */
#include "update/entity_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/io/web_request.h"

namespace reef::test {
namespace {

using ::testing::ElementsAre;

FileEntity Full(std::string name, std::string folder = "/d/zip/", std::string url = "http://h/") {
    FileEntity e;
    e.fileName = name;
    e.filePath = folder + name;
    e.savePath = "/d";
    e.fileUrl = url + name;
    // Over 4'294'967'295, so a size squeezed into 32 bits would come back changed.
    e.size = 5'000'000'000;
    e.md5 = "0123456789ABCDEFabcdef0123456789";
    e.module = -7;
    e.check = "c-" + name;
    // Above the signed 32-bit limit of 2'147'483'647 but within the unsigned one, so a trip
    // through int would show.
    e.startPos = 4'000'000'000u;
    e.endPos = 4'000'000'001u;
    return e;
}

void ExpectSame(const FileEntity& a, const FileEntity& b) {
    EXPECT_EQ(a.fileName, b.fileName);
    EXPECT_EQ(a.filePath, b.filePath);
    EXPECT_EQ(a.savePath, b.savePath);
    EXPECT_EQ(a.fileUrl, b.fileUrl);
    EXPECT_EQ(a.www, b.www);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.md5, b.md5);
    EXPECT_EQ(a.module, b.module);
    EXPECT_EQ(a.check, b.check);
    EXPECT_EQ(a.startPos, b.startPos);
    EXPECT_EQ(a.endPos, b.endPos);
}

std::vector<std::string> Keys(const EntityMap& m) {
    std::vector<std::string> out;
    for (const auto& [name, e] : m) out.push_back(name);
    return out;
}

// Records read back exactly as stored, whether or not their paths have the shared form.
TEST(EntityMapTest, RecordsReadBackAsStored) {
    std::vector<std::pair<std::string, FileEntity>> cases;
    cases.emplace_back("a.zip", Full("a.zip"));
    cases.emplace_back("b/c.zip", Full("b/c.zip"));
    FileEntity own = Full("own.zip");
    own.filePath = "/elsewhere/x.bin";  // not folder + name
    own.fileUrl = "";
    own.savePath = "";
    own.error = "failed";
    cases.emplace_back("own.zip", own);
    FileEntity renamed = Full("inner.zip");  // stored under another key
    cases.emplace_back("outer.zip", renamed);
    FileEntity held = Full("www.zip");
    held.www = WebRequest::Get("http://127.0.0.1:1/");
    cases.emplace_back("www.zip", held);
    FileEntity empty;  // every text empty
    cases.emplace_back("", empty);
    for (int i = 0; i < 100; ++i)  // more folders than are shared
        cases.emplace_back("f" + std::to_string(i),
                           Full("f" + std::to_string(i), "/z" + std::to_string(i) + "/"));

    EntityMap m;
    // Set returns true when it replaces a record, so false here means that the key was new.
    for (auto& [key, e] : cases) EXPECT_FALSE(m.Set(key, e));
    // Stops the test on a mismatch, because the loop below indexes cases by row and would run past
    // its end if the map held more.
    ASSERT_EQ(m.size(), cases.size());
    std::size_t row = 0;
    for (const auto& [key, e] : m) {
        SCOPED_TRACE(key);
        EXPECT_EQ(key, cases[row].first);
        ExpectSame(e, cases[row].second);
        const auto found = m.Find(key);
        ASSERT_TRUE(found);
        ExpectSame(*found, cases[row].second);
        ++row;
    }
    // Lookup goes by the key given to Set; inner.zip is just the fileName inside the record stored
    // as outer.zip.
    EXPECT_FALSE(m.Find("inner.zip"));
}

TEST(EntityMapTest, ReplacingKeepsThePlaceAndErasingKeepsTheRest) {
    EntityMap m;
    for (const char* n : {"a", "b", "c", "d"}) m.Set(n, Full(n));
    FileEntity b2 = Full("b", "/other/");
    b2.www = WebRequest::Get("http://127.0.0.1:1/");
    EXPECT_TRUE(m.Set("b", b2));
    EXPECT_THAT(Keys(m), ElementsAre("a", "b", "c", "d"));
    ExpectSame(*m.Find("b"), b2);

    // Takes out the first and third records, so b moves from position 1 to 0 and d from 3 to 1;
    // both must still be found by name.
    EXPECT_EQ(m.EraseIf([](const std::string& n) { return n == "a" || n == "c"; }), 2u);
    EXPECT_THAT(Keys(m), ElementsAre("b", "d"));
    ExpectSame(*m.Find("b"), b2);
    ExpectSame(*m.Find("d"), Full("d"));
    EXPECT_FALSE(m.Contains("a"));
    EXPECT_TRUE(m.Erase("d"));
    EXPECT_FALSE(m.Erase("d"));
    // A new key goes to the end, also after erasures.
    m.Set("e", Full("e"));
    EXPECT_THAT(Keys(m), ElementsAre("b", "e"));
    m.Clear();
    EXPECT_TRUE(m.empty());
    EXPECT_FALSE(m.Find("b"));
}

}  // namespace
}  // namespace reef::test
