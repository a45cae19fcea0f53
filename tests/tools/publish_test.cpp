/*
 * Runs Publish on small folders of zips and checks the tree it writes: the packages, the merged
 * file, the version list with its ranges, the version number and the optional signature. The
 * fixture owns a temporary folder with the packages and the output; a test fills the first,
 * adjusts the options and publishes, often several times so that an earlier tree serves as the
 * base of the next. The refusal tests check the error text and also that the output folder is
 * missing or unchanged, since a failed publish must leave nothing behind.
 */
#include "tools/publish.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "crypto/digest.h"
#include "engine/base/error.h"
#include "tests/install/unpack_fixture.h"
#include "tests/support/disk_full.h"
#include "tests/support/stored_zip.h"
#include "tests/support/temp_dir.h"
#include "update/version_list.h"

namespace reef {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::StoredZip;
using ::testing::HasSubstr;

// Every file below a folder (hidden ones too) with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    // Folders are recorded too, with "/" in place of content, so that even an empty staging folder
    // left behind makes two snapshots differ.
    for (auto& e : fs::recursive_directory_iterator(dir))
        files[fs::relative(e.path(), dir).string()] =
            e.is_regular_file() ? ReadFile(e.path()) : "/";
    return files;
}

// Gives every test its own temporary folder. tmp has to stay declared before packages and out,
// because their initialisers use it and members are initialised in order of declaration.
class PublishTest : public ::testing::Test {
protected:
    test::TempDir tmp;
    fs::path packages = tmp / "packages";
    fs::path out = tmp / "out";
    std::vector<std::string> lines;

    void SetUp() override { fs::create_directories(packages); }

    // Writes a zip with one entry, named after the package without its last four characters, so
    // a.zip holds a file a. Packages with different names therefore hold different files and don't
    // run into the overlap check. The returned bytes are what the published copy must equal.
    std::string Package(const std::string& name, const std::string& content) {
        const std::string zip = StoredZip({{name.substr(0, name.size() - 4), content}});
        tmp.Write("packages/" + name, zip);
        return zip;
    }
    // Options for a flat publish of the fixture's folders with no base and no version number. The
    // progress lines are appended to the lines member and not cleared between publishes, so a test
    // that counts them should publish once.
    PublishOptions Options() {
        PublishOptions o;
        o.packagesDir = packages;
        o.outDir = out;
        o.progress = [this](const std::string& line) { lines.push_back(line); };
        return o;
    }
    std::vector<FileEntity> List(const fs::path& dir) {
        return ReadVersionList(ReadFile(dir / kPublishVersionList));
    }
};

TEST_F(PublishTest, TheListRangesAndPackagesDescribeTheMergedFile) {
    std::map<std::string, std::string> zips;
    // Written out of name order on purpose of the check below, which expects the list sorted by
    // file name.
    zips["b_lua.zip"] = Package("b_lua.zip", std::string(5000, 'b'));
    zips["a_base.zip"] = Package("a_base.zip", "alpha");
    zips["c_fish.zip"] = Package("c_fish.zip", std::string(70000, 'c'));
    // Covers the forms a modules file may take: a comment, a blank line, a hexadecimal and a
    // decimal value. a_base.zip is not named in it and gets module 0.
    tmp.Write("modules.txt", "# fish and lua\nc_fish.zip 0x6\n\nb_lua.zip 2047\n");
    auto options = Options();
    options.modulesFile = tmp / "modules.txt";
    const PublishResult result = Publish(options);

    const auto list = List(out);
    ASSERT_EQ(list.size(), 3u);
    const std::string merged = ReadFile(out / kPublishMergedFile);
    // The position where the next package must start. A first zip of n bytes takes 0 to n - 1, so
    // the second starts at n; this rules out gaps and overlaps in the merged file.
    std::uint32_t next = 0;
    const std::vector<std::pair<std::string, int>> want{
        {"a_base.zip", 0}, {"b_lua.zip", 2047}, {"c_fish.zip", 6}};
    for (std::size_t i = 0; i < list.size(); ++i) {
        const FileEntity& r = list[i];
        const std::string& zip = zips[r.fileName];
        EXPECT_EQ(r.fileName, want[i].first);
        EXPECT_EQ(r.module, want[i].second);
        EXPECT_EQ(r.size, std::int64_t(zip.size()));
        EXPECT_EQ(r.md5, Md5Hex(zip));
        EXPECT_EQ(r.check, r.md5);
        EXPECT_EQ(r.startPos, next) << r.fileName << " follows the one before it";
        EXPECT_EQ(r.endPos, r.startPos + zip.size() - 1) << "inclusive";
        EXPECT_EQ(merged.substr(r.startPos, r.endPos - r.startPos + 1), zip);
        EXPECT_EQ(ReadFile(out / r.fileName), zip);
        next = r.endPos + 1;
    }
    // The merged file ends with the last package, with nothing after it.
    EXPECT_EQ(merged.size(), next);
    EXPECT_EQ(result.mergedBytes, next);
    EXPECT_EQ(ReadFile(out / kPublishVersionNum), "1");
    // One line per package between the start and the summary; no leftovers in the tree.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_THAT(lines[2], HasSubstr("[2/3] b_lua.zip"));
    EXPECT_THAT(lines[4], HasSubstr("published 3 packages"));
    // Three packages, the merged file, the version list and the version number.
    EXPECT_EQ(Snapshot(out).size(), 6u);
}

TEST_F(PublishTest, VersionNumbersComeFromTheOptionTheBaseOrOne) {
    Package("a.zip", "a");
    // An explicit number wins over the base, but it must be higher than a readable base number:
    // against 41, 100 passes while 41 and 7 are refused. Without an option the result is the base
    // plus one, and a trailing line break is ignored. A base number that can't be read, such as
    // v1.2, is an error only when no option replaces it.
    struct Case {
        const char* baseNum;  // nullptr: no base tree
        std::optional<std::int64_t> option;
        const char* want;  // nullptr: refused
    } cases[] = {
        {nullptr, std::nullopt, "1"},
        {nullptr, 41, "41"},
        {"41", std::nullopt, "42"},
        {"41\r\n", std::nullopt, "42"},
        {"41", 100, "100"},
        {"41", 41, nullptr},
        {"41", 7, nullptr},
        {"v1.2", std::nullopt, nullptr},
        {"v1.2", 3, "3"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.baseNum ? c.baseNum : "no base") + " / " +
                     (c.option ? std::to_string(*c.option) : "no option"));
        // A new folder for each case, so that no output from an earlier case is there when a
        // refused one checks that nothing was written.
        test::TempDir dir;
        auto options = Options();
        options.outDir = dir / "out";
        options.versionNum = c.option;
        if (c.baseNum) {
            // The base gets an empty list beside its number; only the number matters to these
            // cases.
            dir.Write("base/version.txt", WriteVersionList({}));
            dir.Write("base/version_num.txt", c.baseNum);
            options.baseDir = dir / "base";
        }
        if (!c.want) {
            EXPECT_THROW(Publish(options), Error);
            EXPECT_FALSE(fs::exists(dir / "out"));
            continue;
        }
        Publish(options);
        EXPECT_EQ(ReadFile(dir / "out" / kPublishVersionNum), c.want);
    }
}

TEST_F(PublishTest, TheBaseKeepsCheckAndModuleOfUnchangedContentOnly) {
    const std::string same = Package("same.zip", "unchanged");
    Package("edited.zip", "new content");
    Package("added.zip", "brand new");
    // A base tree from another tool: its own check values and module bits.
    const auto record = [](std::string name, std::int64_t size, std::string md5, int module,
                           std::string check) {
        FileEntity r;
        r.fileName = std::move(name);
        r.size = size;
        r.md5 = std::move(md5);
        r.module = module;
        r.check = std::move(check);
        return r;
    };
    // Size and md5 match the package in the folder, so this record counts as unchanged, and its
    // check "7" and module 4 must survive.
    const FileEntity s = record("same.zip", std::int64_t(same.size()), Md5Hex(same), 4, "7");
    // Neither the size nor the md5 describes the new package, so this one counts as changed: the
    // check is replaced by the new md5 while the module bits stay.
    const FileEntity e = record("edited.zip", 30, std::string(32, '0'), 8, "9");
    const FileEntity gone = record("gone.zip", 1, std::string(32, '1'), 0, "3");
    tmp.Write("base/version.txt", WriteVersionList({s, e, gone}));
    tmp.Write("base/version_num.txt", "12");
    auto options = Options();
    options.baseDir = tmp / "base";
    const auto result = Publish(options);
    // One package falls into each group. gone.zip is in none of them, because the counts cover the
    // packages now in the folder.
    EXPECT_EQ(result.added, 1u);
    EXPECT_EQ(result.changed, 1u);
    EXPECT_EQ(result.unchanged, 1u);

    std::map<std::string, FileEntity> byName;
    // These records also serve as the reference for the later publishes, whose checks are compared
    // with them.
    for (auto& r : List(out)) byName[r.fileName] = r;
    ASSERT_EQ(byName.size(), 3u) << "a package the folder no longer holds is dropped";
    EXPECT_EQ(byName["same.zip"].check, "7");
    EXPECT_EQ(byName["same.zip"].module, 4);
    EXPECT_EQ(byName["edited.zip"].check, byName["edited.zip"].md5);
    EXPECT_NE(byName["edited.zip"].check, "9");
    EXPECT_EQ(byName["edited.zip"].module, 8) << "module bits carry over without --modules";
    EXPECT_EQ(byName["added.zip"].check, byName["added.zip"].md5);
    EXPECT_EQ(ReadFile(out / kPublishVersionNum), "13");

    // Publishing again onto itself: nothing changed, every check stays; one edit changes only
    // that package's check.
    options.baseDir = out;
    Publish(options);
    Package("same.zip", "edited at last");
    Publish(options);
    for (auto& r : List(out)) {
        // same.zip gives up its inherited "7" now that its content differs; the other two must
        // still have the checks from the first publish.
        if (r.fileName == "same.zip")
            EXPECT_EQ(r.check, r.md5);
        else
            EXPECT_EQ(r.check, byName[r.fileName].check) << r.fileName;
    }
    // The first publish made 13 from the base's 12, and the two after it made 14 and 15.
    EXPECT_EQ(ReadFile(out / kPublishVersionNum), "15");
}

TEST_F(PublishTest, AFullDiskLeavesTheOldTreeAsItWas) {
    Package("a.zip", std::string(20000, 'a'));
    Package("b.zip", std::string(20000, 'b'));
    Publish(Options());
    const auto before = Snapshot(out);
    Package("a.zip", std::string(30000, 'A'));
    auto options = Options();
    options.baseDir = out;
    {
        // The packages fit, the merged file of both does not.
        test::DiskFull full(45000);
        EXPECT_THROW(Publish(options), Error);
    }
    EXPECT_EQ(Snapshot(out), before) << "no file replaced, no staging folder or temporary left";
    // The same options succeed once there is room. The number is 2, so the failed attempt didn't
    // use one up.
    Publish(options);
    EXPECT_EQ(ReadFile(out / kPublishVersionNum), "2");
}

TEST_F(PublishTest, BadInputIsRefusedByNameBeforeAnythingIsWritten) {
    const std::string good = StoredZip({{"x", "x"}});
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // below the packages folder
        std::string modules;                                     // empty: no --modules
        const char* message;
    } cases[] = {
        {"empty folder", {}, "", "holds no packages"},
        {"text file", {{"readme.txt", "hi"}}, "", "'readme.txt'"},
        {"zip name, not a zip", {{"a.zip", "just text"}}, "", "does not start with a zip header"},
        {"cut-off zip", {{"a.zip", good.substr(0, 20)}}, "", "'a.zip' is not a usable zip"},
        {"space in name", {{"a b.zip", good}}, "", "holds ' '"},
        {"percent in name", {{"a%20.zip", good}}, "", "holds '%'"},
        {"hidden file", {{".a.zip", good}}, "", "starts with '.'"},
        {"subfolder", {{"sub.zip/x.zip", good}}, "", "'sub.zip' in"},
        {"modules names a missing package", {{"a.zip", good}}, "b.zip 1\n", "'b.zip'"},
        {"modules value", {{"a.zip", good}}, "a.zip -1\n", "line 1"},
        {"modules twice", {{"a.zip", good}}, "a.zip 1\n# x\na.zip 2\n", "line 3"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        fs::create_directories(dir / "p");
        // A name with a slash, such as sub.zip/x.zip, creates the folder on the way, which gives
        // the subfolder case a folder that is named like a package.
        for (auto& [name, bytes] : c.files) dir.Write("p/" + name, bytes);
        auto options = Options();
        options.packagesDir = dir / "p";
        options.outDir = dir / "out";
        if (!c.modules.empty()) options.modulesFile = dir.Write("modules.txt", c.modules);
        try {
            Publish(options);
            ADD_FAILURE() << "published";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
        // The output folder must not even be created, so all these checks have to run before the
        // first write.
        EXPECT_FALSE(fs::exists(dir / "out"));
    }

    auto options = Options();
    options.packagesDir = tmp / "missing";
    EXPECT_THAT([&] { Publish(options); },
                ::testing::ThrowsMessage<Error>(HasSubstr("does not exist")));
    // Ranges past the 32-bit positions (the limit lowered to keep the test small).
    Package("a.zip", std::string(600, 'a'));
    // Two payloads of 600 bytes make at least 1200 in the merged file, over the limit of 1000 set
    // below.
    Package("b.zip", std::string(600, 'b'));
    options = Options();
    options.maxMergedBytes = 1000;
    EXPECT_THAT([&] { Publish(options); }, ::testing::ThrowsMessage<Error>(HasSubstr("32-bit")));
    // The limit is now the exact size of both zips, which is still allowed. Positions start at 0
    // and endPos is inclusive, so the last one is the limit minus 1.
    options.maxMergedBytes = fs::file_size(packages / "a.zip") + fs::file_size(packages / "b.zip");
    Publish(options);
    EXPECT_EQ(List(out).back().endPos, options.maxMergedBytes - 1);
}

TEST_F(PublishTest, PackagesThatClientsRefuseAreRefusedNamingTheEntry) {
    std::string longName;
    // Each segment has 255 letters, the most a segment may have, so only the total length breaks a
    // rule: four times 256 with the slashes, plus one letter, is one byte over 1024.
    for (char c : std::string("abcd")) longName += std::string(255, c) + "/";
    longName += "e";  // 4 * 256 + 1 bytes
    ASSERT_EQ(longName.size(), 1025u);
    struct Case {
        const char* what;
        std::vector<test::ZipEntry> entries;
        const char* cause;
        // Both strings must have the same length, or the offsets and name lengths stored in the
        // zip would no longer fit. The NUL case swaps six bytes for six, with an explicit length
        // because the replacement contains NULs.
        std::string patchFrom = {}, patchTo = {};
        std::size_t cut = 0;  // bytes taken off the end
    } cases[] = {
        {"parent", {{"../../etc/x", "x"}}, "entry '../../etc/x' leaves the output folder"},
        {"absolute", {{"/etc/x", "x"}}, "entry '/etc/x' has an absolute path"},
        {"symbolic link",
         {{"a.txt", "a"}, test::Link("lnk", "a.txt")},
         "entry 'lnk' is a symbolic link"},
        {"backslash", {{"sub\\x.txt", "x"}}, "entry 'sub\\x.txt' has a backslash"},
        {"NUL", {{"okXXXX.txt", "x"}}, "has a NUL byte", "okXXXX", std::string("ok\0\0\0\0", 6)},
        {"damaged central directory",
         {{"a.txt", std::string(3000, 'a')}},
         "central directory cannot be read",
         {},
         {},
         10},
        {"file, then a folder there",
         {{"a", "x"}, {"a/b", "y"}},
         "which an earlier entry made a file"},
        {"folder, then a file there",
         {{"a/b", "y"}, {"a", "x"}},
         "entry 'a' is a file where an earlier entry made a folder"},
        {"long segment", {{"d/" + std::string(256, 'n'), "x"}}, "name segment of 256 bytes"},
        {"long name", {{longName, "x"}}, "has a name of 1025 bytes (at most 1024)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path zip = dir / "p/a.zip";
        test::WriteZip(zip, c.entries);
        std::string bytes = ReadFile(zip);
        // A zip stores an entry's name twice, in the local header and in the central directory, so
        // every occurrence is replaced. The loop ends because the replacement doesn't contain the
        // text searched for.
        if (!c.patchFrom.empty())
            for (auto at = bytes.find(c.patchFrom); at != std::string::npos;
                 at = bytes.find(c.patchFrom, at))
                bytes.replace(at, c.patchFrom.size(), c.patchTo);
        // Writes the zip back with any damage applied. Taking 10 bytes off the end cuts into the
        // closing record that tells a reader where the central directory is.
        dir.Write("p/a.zip", bytes.substr(0, bytes.size() - c.cut));
        auto options = Options();
        options.packagesDir = dir / "p";
        options.outDir = dir / "out";
        // The message has to name the package as well as the cause, since a folder may hold many
        // packages.
        EXPECT_THAT([&] { Publish(options); },
                    ::testing::ThrowsMessage<Error>(
                        ::testing::AllOf(HasSubstr("package 'a.zip'"), HasSubstr(c.cause))));
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

TEST_F(PublishTest, PackagesHoldingTheSameFileAreRefusedUnlessAllowed) {
    // The shared file is the first entry of one package and the last of the other, with different
    // content; only the path makes it a conflict.
    tmp.Write("packages/a.zip", StoredZip({{"Lua/Main.lua", "a"}, {"a.txt", "a"}}));
    tmp.Write("packages/b.zip", StoredZip({{"b.txt", "b"}, {"Lua/Main.lua", "b"}}));
    EXPECT_THAT([&] { Publish(Options()); },
                ::testing::ThrowsMessage<Error>(
                    HasSubstr("packages 'a.zip' and 'b.zip' both hold 'Lua/Main.lua'")));
    EXPECT_FALSE(fs::exists(out));

    auto options = Options();
    options.allowOverlap = true;
    const PublishResult result = Publish(options);
    // With overlaps allowed, the conflict is returned as the path and both package names, and is
    // also reported as a progress line.
    EXPECT_EQ(result.overlaps, std::vector<std::string>{"Lua/Main.lua (a.zip, b.zip)"});
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("warning: two packages hold Lua/Main.lua")));
    EXPECT_EQ(List(out).size(), 2u);

    // A file in one package where another needs a folder can never unpack: refused always.
    tmp.Write("packages/c.zip", StoredZip({{"a.txt/inner", "c"}}));
    // The options still allow overlaps here, which shows that the permission covers two files at
    // one path, but not a file where a folder is needed.
    EXPECT_THAT([&] { Publish(options); },
                ::testing::ThrowsMessage<Error>(HasSubstr(
                    "package 'c.zip' needs the folder 'a.txt', which is a file in 'a.zip'")));
}

TEST_F(PublishTest, EachVersionHasItsFolderThePointerTurnsAndKeepPrunes) {
    Package("a.zip", "alpha");
    Package("b.zip", "beta");
    auto options = Options();
    options.layout = PublishLayout::Versioned;
    EXPECT_EQ(Publish(options).tree, out / "1");
    // The link target is the bare name 1, relative to the output folder, so it holds no absolute
    // path.
    EXPECT_EQ(fs::read_symlink(out / kPublishCurrent), "1");
    EXPECT_EQ(ReadFile(out / "current" / kPublishVersionNum), "1");
    const auto first = Snapshot(out / "1");

    // A flat tree turning versioned goes on from its number.
    test::TempDir flat;
    // Uses its own output folder but the same packages. No base is named for the second publish,
    // so 8 can only come from the 7 in the flat tree already there.
    auto turning = Options();
    turning.outDir = flat / "out";
    turning.versionNum = 7;
    Publish(turning);
    turning.layout = PublishLayout::Versioned;
    turning.versionNum.reset();
    EXPECT_EQ(Publish(turning).versionNum, 8);

    // The current version is the base: the unchanged package keeps its record.
    Package("b.zip", "beta 2");
    // No base folder and no number are set in these options; both the records to compare with and
    // the next number come from the version that current points to.
    const PublishResult second = Publish(options);
    EXPECT_EQ(second.versionNum, 2);
    EXPECT_EQ(second.unchanged, 1u);
    EXPECT_EQ(second.changed, 1u);
    EXPECT_EQ(CurrentPublishedVersion(out), 2);
    EXPECT_EQ(Snapshot(out / "1"), first) << "a published version never changes";

    // A version folder is never written again.
    options.versionNum = 3;
    // An empty folder with that name is enough for a refusal, even though current still points to
    // 2.
    fs::create_directory(out / "3");
    EXPECT_THAT([&] { Publish(options); },
                ::testing::ThrowsMessage<Error>(HasSubstr("version 3 is already published")));
    // Clears the way for version 3 below. fs::remove deletes a folder only if it is empty, so it
    // would throw if the refused publish had written into it.
    fs::remove(out / "3");
    EXPECT_EQ(CurrentPublishedVersion(out), 2);

    // The count includes the version being published: with 3 new and two to keep, 2 and 3 stay and
    // 1 goes.
    options.keep = 2;
    const PublishResult third = Publish(options);
    EXPECT_EQ(third.removed, std::vector<std::int64_t>{1});
    EXPECT_FALSE(fs::exists(out / "1"));
    EXPECT_TRUE(fs::exists(out / "2" / kPublishMergedFile));
    EXPECT_EQ(CurrentPublishedVersion(out), 3);
    std::set<std::string> top;
    for (auto& e : fs::directory_iterator(out)) top.insert(e.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"2", "3", "current"})) << "no staging left";
}

// A fresh key of the given type, as PEM in a file.
fs::path WriteKey(const test::TempDir& dir, int type, const std::string& name) {
    // Must start as null, because EVP_PKEY_keygen then allocates the key itself.
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(type, nullptr);
    EXPECT_EQ(EVP_PKEY_keygen_init(ctx), 1);
    // RSA keys come in different sizes, so a length is set; Ed25519 keys have a fixed size and
    // take no such setting.
    if (type == EVP_PKEY_RSA) EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 1024);
    EXPECT_EQ(EVP_PKEY_keygen(ctx, &key), 1);
    EVP_PKEY_CTX_free(ctx);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // data points into memory owned by the BIO, so the bytes are copied into a string before the
    // BIO is freed.
    const fs::path path = dir.Write(name, std::string(data, std::size_t(size)));
    BIO_free(bio);
    EVP_PKEY_free(key);
    return path;
}

// Checks sig over data with the key in keyFile. The file holds the private key, which also carries
// the public part that verification uses.
bool Verifies(const fs::path& keyFile, const std::string& data, const std::string& sig) {
    const std::string pem = ReadFile(keyFile);
    // The BIO reads from pem in place without copying it, so pem has to live until the key has
    // been parsed.
    BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 hashes internally, so no digest is named and the whole message goes in at once. Only
    // a return of 1 means a valid signature; 0 and negative values both count as a failure.
    const bool ok =
        EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                         reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok;
}

TEST_F(PublishTest, SigningWritesTheEd25519SignatureOfTheListBesideIt) {
    Package("a.zip", "alpha");
    const fs::path key = WriteKey(tmp, EVP_PKEY_ED25519, "key.pem");
    auto options = Options();
    options.layout = PublishLayout::Versioned;
    options.signKey = key;
    Publish(options);
    const std::string list = ReadFile(out / "1" / kPublishVersionList);
    const std::string sig = ReadFile(out / "1" / kPublishSignature);
    // An Ed25519 signature is 64 raw bytes, so this also shows that the file has no text encoding
    // or line break.
    EXPECT_EQ(sig.size(), 64u);
    EXPECT_TRUE(Verifies(key, list, sig));
    // One extra byte must break the signature, which proves that the helper doesn't accept just
    // anything.
    EXPECT_FALSE(Verifies(key, list + "x", sig));

    for (const auto& [file, message] :
         {std::pair{WriteKey(tmp, EVP_PKEY_RSA, "rsa.pem"), "is not an Ed25519 key"},
          std::pair{tmp.Write("text.pem", "not a key"), "is not a PEM private key"},
          std::pair{tmp / "missing.pem", "missing.pem"}}) {
        SCOPED_TRACE(message);
        options.signKey = file;
        EXPECT_THAT([&] { Publish(options); }, ::testing::ThrowsMessage<Error>(HasSubstr(message)));
        // Each bad key would have led to version 2; instead current stays at 1 and no folder for 2
        // appears.
        EXPECT_EQ(CurrentPublishedVersion(out), 1);
        EXPECT_FALSE(fs::exists(out / "2"));
    }

    // Flat, an unsigned publish takes away the signature that no longer matches.
    options = Options();
    options.signKey = key;
    Publish(options);
    EXPECT_TRUE(
        Verifies(key, ReadFile(out / kPublishVersionList), ReadFile(out / kPublishSignature)));
    options.signKey.reset();
    options.baseDir = out;
    Publish(options);
    EXPECT_FALSE(fs::exists(out / kPublishSignature));
}

}  // namespace
}  // namespace reef
