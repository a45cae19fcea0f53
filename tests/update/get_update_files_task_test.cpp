/*
 * Runs GetUpdateFilesTask against a local HTTP server and checks which packages it marks for
 * download, unpacking or later update. A test first writes version_num.txt, version_remote.txt and
 * version.txt (the stored number, the cached server list and the installed list), then builds a
 * task with the remote number and drives it with Run. Results are read from the completion text,
 * the task's own lists, the files on disk, the log and the shared UpdateManager instance. That
 * instance and the server's request count carry over between the cases of one test, so the loops
 * reset them or measure differences.
 */
#include "update/get_update_files_task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "crypto/digest.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/io/web_request.h"
#include "tests/support/disk_full.h"
#include "tests/support/http_server.h"
#include "tests/update/ed25519_key.h"
#include "tests/update/update_fixture.h"
#include "update/list_signature.h"
#include "update/update_manager.h"

namespace reef::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// A component with no behaviour of its own; it gives the task's coroutine an object to run on.
struct Host : Component {
    std::string TypeName() const override { return "Host"; }
};

std::vector<std::string> TaskKeys(const EntityMap& m) {
    std::vector<std::string> out;
    for (const auto& [name, e] : m) out.push_back(name);
    return out;
}

class GetUpdateFilesTaskTest : public UpdateTest {
protected:
    // Builds the task without starting it. The num argument is the remote version number, which is
    // compared with the stored one; url replaces the server's /hot base, for example with a closed
    // port.
    std::unique_ptr<GetUpdateFilesTask> Task(const std::string& num,
                                             std::optional<std::string> url = {}) {
        return std::make_unique<GetUpdateFilesTask>(url ? *url : server.url("/hot"), zips.string(),
                                                    num);
    }
    // Runs the task as a routine until it has ended; records its completions.
    void Run(GetUpdateFilesTask& t) {
        // Reset on each call because tests run several tasks in a loop. Success is reported as an
        // empty string, so "unset" keeps a callback that did not come apart from a success.
        calls = 0;
        completedWith = "unset";
        t.OnCompelete = [this](const std::string& e) {
            ++calls;
            completedWith = e;
        };
        GameObject::Create("host")->AddComponent<Host>()->StartCoroutine(t.Run());
        // A stuck task fails the assertion below after 20 seconds instead of hanging the test run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!t.isFinish && std::chrono::steady_clock::now() < deadline) {
            // Web requests get their turn before the loop is stepped, and the loop is what moves
            // the coroutine on.
            WebRequest::WaitForEvents(0.05);
            Loop::Step(0.02);
        }
        // A fatal assertion leaves just this helper; the calling test goes on to its own checks.
        ASSERT_TRUE(t.isFinish);
        EXPECT_EQ(calls, 1);
    }
    // The handler runs later, while a task is fetching, so it keeps its own copies of body and
    // status.
    void Serve(const std::string& body, int status = 200) {
        server.Route("/hot/version.txt", [body, status](const HttpRequest&) {
            return HttpResponse::Text(body, status);
        });
    }
    // The progress marks logged, without their times.
    std::vector<std::string> Marks() const {
        std::vector<std::string> out;
        // The time is the last word of a mark, so cutting at the last space turns "start version
        // 1, <time>" into "start version 1,".
        for (auto& m : log.Messages())
            if (m.starts_with("start version ")) out.push_back(m.substr(0, m.find_last_of(' ')));
        return out;
    }

    int calls = 0;
    std::string completedWith;
    // Members are destroyed in reverse order of declaration, so this one goes first.
    HttpServer server;  // last: its handlers may use the state above until it stops
};

TEST_F(GetUpdateFilesTaskTest, TheVersionNumberDecidesWhetherTheListIsFetched) {
    // The cached and the served list name different packages, so the keys in remoteEntities tell
    // which of the two was used.
    const std::string cached = WriteVersionList({Rec("cached.zip", 0, "1")});
    const std::string served = WriteVersionList({Rec("served.zip", 0, "1")});
    Serve(served);
    struct Case {
        const char* stored;
        const char* remote;
        bool fetch;
    };
    // Numbers are compared as exact text apart from a leading byte order mark: "v1a" differs from
    // "v1A", and "42" from "42" with a line end. The mark's literal is split from "42" because a
    // hex escape takes in all hex digits that follow, and would swallow the 4 and the 2.
    for (auto c : {Case{"42", "42", false},
                   Case{"\xEF\xBB\xBF"
                        "42",
                        "42", false},
                   Case{"41", "42", true}, Case{"v1a", "v1A", true}, Case{"42", "42\n", true}}) {
        SCOPED_TRACE(c.stored);
        Put(Data("version_num.txt"), c.stored);
        Put(Data("version_remote.txt"), cached);
        // With nothing installed, the package of whichever list is used counts as new.
        PutList("version.txt", {});
        log.Clear();
        const std::size_t before = server.requestCount();
        auto t = Task(c.remote);
        Run(*t);
        EXPECT_EQ(completedWith, "");
        EXPECT_EQ(server.requestCount() - before, c.fetch ? 1u : 0u);
        EXPECT_THAT(TaskKeys(UpdateManager::Instance().remoteEntities),
                    ElementsAre(c.fetch ? "served.zip" : "cached.zip"));
        if (c.fetch) {
            const HttpRequest req = server.lastRequest("/hot/version.txt");
            EXPECT_THAT(req.query, MatchesRegex("t=[0-9]+"));
            // Drops the leading "t=" before converting. The bound rejects a count of seconds or
            // milliseconds since 1970, which would be far smaller.
            EXPECT_GT(std::stoll(req.query.substr(2)), 630000000000000000LL);  // ticks since year 1
            EXPECT_EQ(ReadFile(Data("version_remote.txt")), served);
            EXPECT_EQ(ReadFile(Data("version_num.txt")), c.remote);  // exactly, no line end added
            // A fetch passes marks 3, 4 and 5, while using the cached list passes mark 2 instead;
            // from 5.1 on both paths are the same.
            EXPECT_THAT(Marks(),
                        ElementsAre("start version 1,", "start version 3,", "start version 4,",
                                    "start version 5,", "start version 5.1,", "start version 5.3",
                                    "start version 6", "start version 7"));
        } else {
            // Without a fetch the number file is left as it was, including a byte order mark.
            EXPECT_EQ(ReadFile(Data("version_num.txt")), c.stored);
            EXPECT_THAT(Marks(),
                        ElementsAre("start version 1,", "start version 2,", "start version 5.1,",
                                    "start version 5.3", "start version 6", "start version 7"));
        }
        EXPECT_TRUE(log.Contains("totalsize 10"));  // the one package is new either way
    }
}

// The name prefixes run backwards from k to b, so the expected orders below can come from the
// order of the list but not from sorting. Sizes are distinct powers of two, so a total shows
// exactly which packages were added up.
TEST_F(GetUpdateFilesTaskTest, ComparisonSortsPackagesIntoDownloadsUnpacksAndPending) {
    // Records built by R carry this digest, so a zip holding "valid zip" matches its record and
    // one holding "old zip" does not.
    const std::string zipBody = "valid zip";
    const std::string good = Md5Hex(zipBody);
    struct Case {
        const char* name;
        std::optional<FileEntity> local;  // none: new on the server
        FileEntity remote;
        const char* zip;  // content of the zip folder's copy, or null
        bool unpacked;    // the unpacked file is in the data folder
    };
    auto R = [&](const char* n, int module, const char* check, std::int64_t size) {
        return Rec(n, module, check, good, size);
    };
    // Module 0 packages are compared by their records: j changed but has a matching zip, so it is
    // just unpacked, while i and h are downloaded too. The new g is downloaded although a matching
    // zip is there, and so is b, where only the module went from 2 to 0. Packages with another
    // module go to the pending map instead: e because its unpacked file is missing, d because its
    // check changed, c because it is new. k and f need nothing.
    const Case cases[] = {
        {"k_base_same.zip", R("k_base_same.zip", 0, "1", 1), R("k_base_same.zip", 0, "1", 1),
         nullptr, false},
        {"j_base_valid_zip.zip", R("j_base_valid_zip.zip", 0, "1", 2),
         R("j_base_valid_zip.zip", 0, "2", 2), "valid zip", false},
        {"i_base_stale_zip.zip", R("i_base_stale_zip.zip", 0, "1", 4),
         R("i_base_stale_zip.zip", 0, "2", 4), "old zip", false},
        {"h_base_no_zip.zip", R("h_base_no_zip.zip", 0, "1", 8), R("h_base_no_zip.zip", 0, "2", 8),
         nullptr, false},
        {"g_base_new.zip", std::nullopt, R("g_base_new.zip", 0, "1", 16), "valid zip", false},
        {"f_mod_same_unpacked.zip", R("f_mod_same_unpacked.zip", 2, "1", 32),
         R("f_mod_same_unpacked.zip", 2, "1", 32), nullptr, true},
        {"e_mod_same_missing.zip", R("e_mod_same_missing.zip", 2, "1", 64),
         R("e_mod_same_missing.zip", 2, "1", 64), "valid zip", false},
        {"d_mod_changed.zip", R("d_mod_changed.zip", 4, "1", 128),
         R("d_mod_changed.zip", 4, "2", 128), nullptr, true},
        {"c_mod_new.zip", std::nullopt, R("c_mod_new.zip", 4, "1", 256), nullptr, false},
        {"b_was_module.zip", R("b_was_module.zip", 2, "1", 512), R("b_was_module.zip", 0, "1", 512),
         nullptr, false},
    };
    // Installed but no longer on the server. Its 1024 would stand out in either total if it were
    // counted.
    std::vector<FileEntity> local{R("a_gone.zip", 0, "1", 1024)}, remote;
    for (const Case& c : cases) {
        if (c.local) local.push_back(*c.local);
        remote.push_back(c.remote);
        if (c.zip) Put(Zip(c.name), c.zip);
        if (c.unpacked) Put(Data(UnpackedFileName(c.name)), "unpacked");
    }
    // Equal to the task's number, so the cached version_remote.txt is used and no list has to be
    // served.
    Put(Data("version_num.txt"), "7");
    PutList("version_remote.txt", remote);
    PutList("version.txt", local);

    auto t = Task("7");
    Run(*t);
    EXPECT_EQ(completedWith, "");
    EXPECT_THAT(Names(t->updateFiles), ElementsAre("i_base_stale_zip.zip", "h_base_no_zip.zip",
                                                   "g_base_new.zip", "b_was_module.zip"));
    EXPECT_THAT(Names(t->needUncompressFiles),
                ElementsAre("j_base_valid_zip.zip", "i_base_stale_zip.zip", "h_base_no_zip.zip",
                            "g_base_new.zip", "b_was_module.zip"));
    // Downloads i, h, g and b make 540. The 2 of j is left out because its zip is already there.
    EXPECT_EQ(t->totalSize, 4 + 8 + 16 + 512);
    EXPECT_TRUE(t->hasUpdate());
    auto& m = UpdateManager::Instance();
    EXPECT_THAT(TaskKeys(m.update),
                ElementsAre("e_mod_same_missing.zip", "d_mod_changed.zip", "c_mod_new.zip"));
    // The sum over all four packages with a non-zero module, 480, including the 32 of f, which is
    // not pending.
    EXPECT_EQ(m.m_allDownloadHotresSize, 32 + 64 + 128 + 256);
    // Nine installed records: a_gone.zip and the eight cases with a local one. The comparison does
    // not drop the package that the server no longer lists.
    EXPECT_EQ(m.localEntities.size(), local.size());
    EXPECT_TRUE(log.Contains("update=> new g_base_new.zip"));
    EXPECT_TRUE(log.Contains("update=> modify i_base_stale_zip.zip"));
    EXPECT_FALSE(log.Contains("update=> modify j_base_valid_zip.zip"));
    EXPECT_TRUE(log.Contains("need update => c_mod_new.zip"));
    EXPECT_TRUE(log.Contains("totalsize 540"));
}

TEST_F(GetUpdateFilesTaskTest, IdenticalListsLeaveOnlyModulesWhoseUnpackedFileIsMissing) {
    const std::string list =
        WriteVersionList({Rec("base.zip", 0, "1"), Rec("m1.zip", 2, "1", std::string(32, '0'), 5),
                          Rec("m2.zip", 2, "1", std::string(32, '0'), 6)});
    Put(Data("version_num.txt"), "7");
    Put(Data("version_remote.txt"), list);
    Put(Data("version.txt"), list);
    Put(Data("m1"), "unpacked");
    // Left from an earlier run, as it were; the task must clear the pending map before filling it,
    // or this key would show up below.
    UpdateManager::Instance().InsertUpdateBundle("left_over.zip", Rec("left_over.zip", 2, "1"));
    auto t = Task("7");
    Run(*t);
    EXPECT_EQ(completedWith, "");
    EXPECT_THAT(t->updateFiles, IsEmpty());
    EXPECT_THAT(t->needUncompressFiles, IsEmpty());
    EXPECT_EQ(t->totalSize, 0);
    EXPECT_FALSE(t->hasUpdate());
    EXPECT_THAT(TaskKeys(UpdateManager::Instance().update), ElementsAre("m2.zip"));
    // 5 + 6: m1.zip counts although its unpacked file exists, and left_over.zip does not.
    EXPECT_EQ(UpdateManager::Instance().m_allDownloadHotresSize, 11);
}

TEST_F(GetUpdateFilesTaskTest, AFailedListRequestEndsWithTheErrorAndWritesNothing) {
    const std::string full = WriteVersionList({Rec("a.zip", 0, "1"), Rec("b.zip", 0, "1")});
    ClosedPort closed;
    struct Case {
        const char* name;
        std::optional<std::string> url;
        int status;
        std::string body;
        bool diskFull;
        // A part of the expected message. An empty one matches any text, so for those cases the
        // check that completedWith is not empty does the work.
        const char* error;
    };
    const Case cases[] = {
        {"not found", std::nullopt, 404, full, false, "404"},
        {"refused", closed.url("/hot"), 200, full, false, ""},
        {"damaged list", std::nullopt, 200, full.substr(0, full.size() - 2), false, "damaged"},
        {"disk full", std::nullopt, 200, full, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.body, c.status);
        // Differs from the task's "2", so a fetch is forced. "OLD" is not a real list; it just has
        // to come back untouched.
        Put(Data("version_num.txt"), "1");
        Put(Data("version_remote.txt"), "OLD");
        PutList("version.txt", {});
        log.Clear();
        auto t = Task("2", c.url);
        {
            // The limit ends with this block, before the next case writes its files.
            std::optional<DiskFull> limit;
            if (c.diskFull) limit.emplace(16);
            Run(*t);
        }
        EXPECT_NE(completedWith, "");
        EXPECT_THAT(completedWith, HasSubstr(c.error));
        EXPECT_EQ(t->error, completedWith);
        EXPECT_TRUE(log.Contains("GetUpdateFilesTask = " + completedWith));
        // Number and list must stay together: a stored "2" beside the old list would make the next
        // run skip the fetch and use that old list.
        EXPECT_EQ(ReadFile(Data("version_num.txt")), "1");
        EXPECT_EQ(ReadFile(Data("version_remote.txt")), "OLD");
        EXPECT_FALSE(log.Contains("start version 7"));
        EXPECT_THAT(t->updateFiles, IsEmpty());
    }
}

// A missing or cut-off file costs a fetch or a full comparison but does not end the run with an
// error. Without a usable number or cached list the server is asked again; without a usable
// installed list each package counts as new.
TEST_F(GetUpdateFilesTaskTest, MissingOrDamagedRecordsStillEndWithOnCompelete) {
    const std::string list = WriteVersionList({Rec("base.zip", 0, "1")});
    Serve(list);
    struct Case {
        const char* name;
        const char* missing;  // removed before the run
        const char* damaged;  // cut short before the run
        bool fetch;
        std::vector<std::string> downloads;
    };
    const Case cases[] = {
        {"no number", "version_num.txt", nullptr, true, {}},
        {"no cached list", "version_remote.txt", nullptr, true, {}},
        {"damaged cached list", nullptr, "version_remote.txt", true, {}},
        {"no installed list", "version.txt", nullptr, false, {"base.zip"}},
        {"damaged installed list", nullptr, "version.txt", false, {"base.zip"}},
        {"no data folder", "", nullptr, true, {"base.zip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data);
        // A null missing removes nothing and a file name removes that file. The empty string skips
        // this block, so the task starts with no data folder and has to create it.
        if (!c.missing || *c.missing) {
            Put(Data("version_num.txt"), "");  // equal to the remote number below
            Put(Data("version_remote.txt"), list);
            Put(Data("version.txt"), list);
            if (c.missing) fs::remove(Data(c.missing));
            // Nine characters are too few for the list to be read, yet the file exists, which sets
            // this case apart from a missing one.
            if (c.damaged) Put(Data(c.damaged), list.substr(0, 9));
        }
        log.Clear();
        const std::size_t before = server.requestCount();
        auto t = Task("");
        Run(*t);
        EXPECT_EQ(completedWith, "");
        EXPECT_EQ(server.requestCount() - before, c.fetch ? 1u : 0u);
        EXPECT_THAT(Names(t->updateFiles), ElementsAreArray(c.downloads));
        EXPECT_EQ(ReadFile(Data("version_remote.txt")), list);
        // The number written is empty, so its content could not show that the file is there.
        EXPECT_TRUE(fs::exists(Data("version_num.txt")));
        // Damage is logged once, while a missing file is not reported as damaged.
        EXPECT_EQ(log.Count("is damaged"), c.damaged ? 1u : 0u);
    }
}

// Once a public key is set, a fetched list needs a matching version.txt.sig. A refused list must
// leave no trace on disk, in the task or in UpdateManager.
TEST_F(GetUpdateFilesTaskTest, ASignedListIsTakenOnlyWhenItsSignatureMatches) {
    const std::string list = WriteVersionList({Rec("a.zip", 0, "1"), Rec("b.zip", 0, "1")});
    std::string changed = list;
    // Flips the lowest bit of a middle byte. The length stays the same, so it is the signature
    // that has to catch the change.
    changed[changed.size() / 2] ^= 1;
    // The second Ed25519 key makes signatures of the right length that do not fit the first key;
    // the RSA one is readable PEM of the wrong kind.
    const TestKey key, other, rsa("RSA");
    struct Case {
        const char* name;
        std::string served;                    // version.txt
        std::optional<std::string> signature;  // version.txt.sig, none: 404
        std::string publicKey;
        const char* error;  // empty: accepted
    };
    const Case cases[] = {
        {"signed", list, key.Sign(list), key.PublicPem(), ""},
        {"one byte changed", changed, key.Sign(list), key.PublicPem(), "does not match"},
        {"signature missing", list, std::nullopt, key.PublicPem(), "could not be fetched: HTTP"},
        {"other key", list, other.Sign(list), key.PublicPem(), "does not match"},
        {"short signature", list, key.Sign(list).substr(0, 63), key.PublicPem(), "has 63 bytes"},
        {"not a key", list, key.Sign(list), "garbage", "is not a PEM public key"},
        {"RSA key", list, key.Sign(list), rsa.PublicPem(), "is not an Ed25519 public key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.served);
        server.Route("/hot/version.txt.sig", [sig = c.signature](const HttpRequest&) {
            return sig ? HttpResponse::Text(*sig) : HttpResponse::Text("missing", 404);
        });
        Settings::Set(ListSignature::kSettingKey, c.publicKey);
        // The accepted first case leaves a.zip and b.zip in the shared instance; without this the
        // check for an empty map would fail in the later cases.
        UpdateManager::Instance().remoteEntities = {};
        Put(Data("version_num.txt"), "1");
        Put(Data("version_remote.txt"), "OLD");
        PutList("version.txt", {});
        auto t = Task("2");
        Run(*t);
        if (!*c.error) {
            EXPECT_EQ(completedWith, "");
            EXPECT_EQ(ReadFile(Data("version_remote.txt")), list);
            EXPECT_THAT(Names(t->updateFiles), ElementsAre("a.zip", "b.zip"));
            continue;
        }
        EXPECT_THAT(completedWith, HasSubstr(c.error));
        // The last two cases fail on the key itself, so they are not held to naming the list.
        if (c.publicKey == key.PublicPem()) {  // names the list, without its time suffix
            EXPECT_THAT(completedWith, HasSubstr(server.url("/hot/version.txt") + " "));
        }
        EXPECT_THAT(completedWith, Not(HasSubstr("t=")));
        EXPECT_EQ(ReadFile(Data("version_num.txt")), "1");
        EXPECT_EQ(ReadFile(Data("version_remote.txt")), "OLD");
        EXPECT_THAT(t->updateFiles, IsEmpty());
        EXPECT_THAT(TaskKeys(UpdateManager::Instance().remoteEntities), IsEmpty());
    }
}

TEST_F(GetUpdateFilesTaskTest, WithoutAPublicKeyListsAreTakenWithOneWarningPerStart) {
    const std::string list = WriteVersionList({Rec("a.zip", 0, "1")});
    Serve(list);
    for (int run = 0; run < 2; ++run) {
        // Put back before each run; otherwise the second would find the "2" stored by the first
        // and skip its fetch.
        Put(Data("version_num.txt"), "1");
        auto t = Task("2");
        Run(*t);
        EXPECT_EQ(completedWith, "");
    }
    // Two accepted lists, one warning: it is not repeated for each task.
    EXPECT_EQ(log.Count("Update.publicKey is not set: version lists are accepted without a "
                        "signature"),
              1);
    // One request per run; asking for version.txt.sig as well would make it four.
    EXPECT_EQ(server.requestCount(), 2u);  // the lists only
}

}  // namespace
}  // namespace reef::test
