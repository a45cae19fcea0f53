/*
 * Packs small source folders into asset bundles and reads them back, both from memory and in place
 * from a file behind a prefix. Helpers build PNG, JPEG and WAV data in memory, so the expected
 * pixels and samples are known exactly or within a small tolerance. Other groups cover name
 * lookup, unloading, damaged bundles made by patching bytes at computed positions, dependency
 * order in the manifest, and the packer's rules for names and failures. A log recorder stands in
 * most tests, because a failed load returns null and reports its reason only as a logged error.
 */
#include "engine/bundle/asset_bundle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/asset_manifest.h"
#include "engine/assets/audio_clip.h"
#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/assets/template_asset.h"
#include "engine/assets/texture.h"
#include "engine/base/error.h"
#include "engine/bundle/asset_bundle_writer.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Eight characters written ahead of the bundle data. The number 8 passed to LoadFromFile and Slice
// in these tests must equal this length.
constexpr const char* kPrefix = "Tormiksx";

// The engine log of this thread, made the main thread, while the object lives.
struct MainThreadLog : test::LogRecorder {
    MainThreadLog() { MainThread::Claim(); }
};

// Low byte first, as both WAV files and the test data here need: 0x1234 becomes 34 12.
void AppendU16(std::string& s, std::uint16_t v) {
    s.append({char(v & 0xFF), char(v >> 8)});
}
void AppendU32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// A 2x2 image written top row first, as image files are: red, green / blue, white.
std::string TwoByTwoPng() {
    const std::uint8_t px[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::string out;
    // The writer hands over its output through a callback, possibly in several pieces, so each
    // piece is appended. The last argument is the row length: 2 pixels of 4 bytes make 8.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int n) {
            static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), n);
        },
        &out, 2, 2, 4, px, 8);
    return out;
}

std::string SolidJpeg(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> px;
    // 64 pixels fill the 8x8 image with one colour, which keeps JPEG loss small enough for a
    // narrow tolerance when the colour is read back.
    for (int i = 0; i < 64; ++i) px.insert(px.end(), {r, g, b});
    std::string out;
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int n) {
            static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), n);
        },
        &out, 8, 8, 3, px.data(), 95);
    return out;
}

// A 16-bit stereo WAV of `frames` frames with an odd-sized chunk before the data chunk (chunks
// are padded to even sizes).
std::string StereoWav(int rate, int frames) {
    // Frame i holds 7i on the left and -3i on the right, so frame 1 is (7, -3). The channels
    // differ in sign and size, and a swap of the two would show.
    std::string pcm;
    for (int i = 0; i < frames; ++i) {
        AppendU16(pcm, std::uint16_t(i * 7));
        AppendU16(pcm, std::uint16_t(-i * 3));
    }
    std::string body = "WAVE";
    body += "fmt ";
    // The format body starts at byte 20 of the finished file: 12 bytes of RIFF header, then an
    // 8-byte chunk header. The broken-header test patches bytes 20 and 22 and cuts the file at 30
    // and 36, so changes to this layout must be carried over there.
    AppendU32(body, 16);
    AppendU16(body, 1);         // PCM
    AppendU16(body, 2);         // channels
    AppendU32(body, rate);      // frequency
    AppendU32(body, rate * 4);  // bytes per second
    AppendU16(body, 4);         // block align
    AppendU16(body, 16);        // bits
    body += "LIST";
    // The size counts the 3 real bytes and not the zero that pads them to 4. A reader that skipped
    // only 3 would look for the next chunk one byte too early.
    AppendU32(body, 3);
    body += std::string("abc") + '\0';
    body += "data";
    AppendU32(body, std::uint32_t(pcm.size()));
    body += pcm;
    std::string wav = "RIFF";
    AppendU32(wav, std::uint32_t(body.size()));
    return wav + body;
}

std::string Slice(const std::string& s, std::size_t from) {
    return s.substr(from);
}

// A source folder with one asset of every type in "arts/all", packed into "out".
class PackedSource : public ::testing::Test {
protected:
    void SetUp() override {
        // These strings are kept as members so that the tests can compare the stored bytes with
        // the very data that was packed.
        png = TwoByTwoPng();
        jpg = SolidJpeg(200, 40, 10);
        wav = StereoWav(22050, 1000);
        files = {
            {"notes.txt", "hello"},
            {"Main.lua", "print('hi')"},
            {"config.json", "{\"a\": 1}"},
            {"paths.bytes", std::string("_pat\0\x01\xff", 7)},
            {"odd.xyz", "raw"},
            {"icon.png", png},
            {"photo.jpeg", jpg},
            {"shot.wav", wav},
            {"fish.mat",
             R"({"shader": "Fish/Standard", "renderQueue": 3000, "keywords": ["_GLOW"],
                 "properties": {"_Speed": 1.5, "_Color": [1, 0.5, 0], "_MainTex": "fish_01"}})"},
            {"Panel.prefab",
             R"({"name": "Panel", "children": [{"name": "Title"}, {"name": "Close"}]})"},
            {"levels.asset", R"({"levels": [1, 2, 3]})"},
            {"intro.mp4", std::string("\0\0\0\x18"
                                      "ftypmp42",
                                      12)},
        };
        for (auto& [name, bytes] : files) src.Write("arts/all/" + name, bytes);
        src.Write("arts/all/icon.png.meta", "guid: 1");
        // Declares the dependency by folder path; the manifest must list it under the bundle name
        // "arts_common".
        src.Write("arts/all/deps.txt", "arts/common\n");
        src.Write("arts/common/shared.txt", "shared");
        PackBundles(src.path(), out.path(), {kPrefix, {}, {}});
    }

    // The two ways to open must behave alike: in place, the reader is told to skip 8 bytes of the
    // file; in memory, the prefix is cut off before the data is handed over.
    std::shared_ptr<AssetBundle> Open(bool inPlace, const std::string& bundle = "arts_all") {
        fs::path p = out / bundle;
        if (inPlace) return AssetBundle::LoadFromFile(p.string(), 8);
        return AssetBundle::LoadFromMemory(Slice(test::ReadFile(p), 8), bundle);
    }

    test::TempDir src, out;
    // Pairs of file name and exact contents, used to check ReadBytes as well as the list of packed
    // names.
    std::vector<std::pair<std::string, std::string>> files;
    std::string png, jpg, wav;
};

// The parameter is passed to Open: true reads the bundle in place, false from memory.
class BundleRoundTrip : public PackedSource, public ::testing::WithParamInterface<bool> {};

TEST_P(BundleRoundTrip, EveryTypeLoadsBack) {
    // Created before the bundle is opened, so the check for an empty error list at the end covers
    // each load in between.
    MainThreadLog log;
    auto bundle = Open(GetParam());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->name(), "arts_all");

    std::vector<std::string> names;
    for (auto& [name, bytes] : files) {
        names.push_back(name);
        EXPECT_EQ(bundle->ReadBytes(name), bytes) << name;
    }
    // The bundle lists its names in sorted order. Sorting is by byte value, so "Main.lua" and
    // "Panel.prefab" come ahead of the lower-case names.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(bundle->GetAllAssetNames(), names) << "deps.txt and *.meta are not packed";

    // These have five different extensions, one of them unknown, and all load as text under the
    // name without its extension.
    for (const char* name : {"notes", "Main", "config", "paths", "odd"}) {
        auto text = bundle->LoadAsset<TextAsset>(name);
        ASSERT_TRUE(text) << name;
        EXPECT_EQ(text->type(), AssetType::Text);
        EXPECT_EQ(text->name(), name);
    }
    // The zero and the 0xFF byte must survive, so the comparison uses the raw bytes with an
    // explicit length.
    auto paths = bundle->LoadAsset<TextAsset>("paths");
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(paths->bytes().data()), paths->bytes().size()),
        std::string("_pat\0\x01\xff", 7));

    auto icon = bundle->LoadAsset<Texture2D>("icon");
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->width(), 2);
    ASSERT_EQ(icon->height(), 2);
    // (0, 0) is the lower-left pixel: the file's bottom row.
    EXPECT_EQ(icon->GetPixel(0, 0), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(icon->GetPixel(1, 0), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(icon->GetPixel(0, 1), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(icon->GetPixel(1, 1), (Color32{0, 255, 0, 255}));

    auto photo = bundle->LoadAsset<Texture2D>("photo");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->width(), 8);
    Color32 c = photo->GetPixel(4, 4);
    EXPECT_NEAR(c.r, 200, 6);
    EXPECT_NEAR(c.g, 40, 6);
    EXPECT_NEAR(c.b, 10, 6);

    // The same image serves as a sprite too, built on the texture already held and not on a second
    // decoded copy. It covers the full 2x2 picture with its pivot in the centre.
    auto sprite = bundle->LoadAsset<Sprite>("icon");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture(), icon);
    EXPECT_EQ(sprite->rect(), Rect(0, 0, 2, 2));
    EXPECT_EQ(sprite->pivot(), Vector2(0.5f, 0.5f));

    auto shot = bundle->LoadAsset<AudioClip>("shot");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->channels(), 2);
    EXPECT_EQ(shot->frequency(), 22050);
    EXPECT_EQ(shot->samples(), 1000);
    EXPECT_DOUBLE_EQ(shot->length(), 1000.0 / 22050);
    // 1000 frames x 2 channels x 2 bytes. GetData gives one float per sample, hence 2000 values.
    EXPECT_EQ(shot->pcm().size(), 4000u);
    auto samples = shot->GetData();
    ASSERT_EQ(samples.size(), 2000u);
    // Index 2 is the left sample of frame 1 and index 3 the right one: 7 and -3, scaled by
    // 1/32768.
    EXPECT_FLOAT_EQ(samples[2], 7 / 32768.0f);
    EXPECT_FLOAT_EQ(samples[3], -3 / 32768.0f);

    auto mat = bundle->LoadAsset<Material>("fish");
    ASSERT_TRUE(mat);
    EXPECT_EQ(mat->shader(), "Fish/Standard");
    EXPECT_EQ(mat->renderQueue(), 3000);
    EXPECT_TRUE(mat->IsKeywordEnabled("_GLOW"));
    EXPECT_FLOAT_EQ(mat->GetFloat("_Speed"), 1.5f);
    // The material file gives three numbers for this colour; the missing alpha becomes 1.
    EXPECT_EQ(mat->GetColor("_Color"), (MaterialColor{1, 0.5f, 0, 1}));
    EXPECT_EQ(mat->GetTextureName("_MainTex"), "fish_01");

    auto panel = bundle->LoadAsset<TemplateAsset>("Panel");
    ASSERT_TRUE(panel);
    GameObject* go = panel->Instantiate();
    ASSERT_TRUE(go);
    EXPECT_EQ(go->name, "Panel");
    EXPECT_TRUE(go->FindChild("Close"));
    // The world is shared, so the panel is removed before another test can find it.
    World::Get().Clear();

    auto levels = bundle->LoadAsset<DataAsset>("levels");
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->data()["levels"], nlohmann::json({1, 2, 3}));
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("levels"), levels) << "data reads as text too";

    auto intro = bundle->LoadAsset<VideoClip>("intro");
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->bytes().size(), 12u);

    EXPECT_THAT(log.Errors(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(InPlaceAndInMemory, BundleRoundTrip, ::testing::Bool(),
                         [](auto& info) { return info.param ? "InPlace" : "InMemory"; });

TEST_F(PackedSource, TheManifestBundleListsDeclaredDependencies) {
    auto bundle = AssetBundle::LoadFromFile((out / "StreamingAssets").string(), 8);
    ASSERT_TRUE(bundle);
    // The packer writes the dependency list as a bundle of its own with a single asset in it.
    EXPECT_THAT(bundle->GetAllAssetNames(), ElementsAre("AssetBundleManifest"));
    auto manifest = bundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
    ASSERT_TRUE(manifest);
    EXPECT_THAT(manifest->GetAllAssetBundles(), ElementsAre("arts_all", "arts_common"));
    EXPECT_THAT(manifest->GetDirectDependencies("arts_all"), ElementsAre("arts_common"));
    EXPECT_THAT(manifest->GetAllDependencies("arts_common"), ElementsAre());
}

TEST_F(PackedSource, UnloadKeepsOrDestroysLoadedAssets) {
    MainThreadLog log;
    // Runs the same steps with both arguments, on a newly opened bundle each time, since an
    // unloaded one cannot be used again.
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "Unload(true)" : "Unload(false)");
        auto bundle = Open(true);
        ASSERT_TRUE(bundle);
        auto text = bundle->LoadAsset<TextAsset>("notes");
        auto tex = bundle->LoadAsset<Texture2D>("icon");
        auto sprite = bundle->LoadAsset<Sprite>("icon");
        ASSERT_TRUE(text);
        ASSERT_TRUE(tex);
        ASSERT_TRUE(sprite);
        EXPECT_EQ(bundle->LoadAsset("notes"), text) << "a held asset is returned again";

        // Drops earlier entries, so the one error expected below belongs to the load after Unload.
        log.Clear();
        bundle->Unload(destroy);
        EXPECT_FALSE(bundle->isOpen());
        EXPECT_FALSE(bundle->LoadAsset("shot"));
        EXPECT_THAT(log.Errors(), ElementsAre(HasSubstr("unloaded")));
        EXPECT_FALSE(bundle->Contains("notes"));

        // Unload(false) closes the bundle but leaves held assets usable. Unload(true) also
        // destroys them: the pointers stay valid, while the text is empty, the width is 0 and the
        // sprite has lost its texture.
        EXPECT_EQ(text->alive(), !destroy);
        EXPECT_EQ(tex->alive(), !destroy);
        EXPECT_EQ(sprite->alive(), !destroy);
        EXPECT_EQ(text->text(), destroy ? "" : "hello");
        EXPECT_EQ(tex->width(), destroy ? 0 : 2);
        EXPECT_EQ(sprite->texture() != nullptr, !destroy);
        EXPECT_EQ(text->name(), "notes") << "the name outlives the data";
    }
}

TEST(AssetBundleLookup, ByFullNameOrWithoutExtensionAndByType) {
    MainThreadLog log;
    AssetBundleWriter w;
    w.Add("icon.png", TwoByTwoPng());
    w.Add("icon.json", "{}");
    // A name without an extension, which also equals the short name of the two files above it,
    // sets the full-name match against the short-name match.
    w.Add("icon", "exact");
    w.Add("clip.wav", StereoWav(8000, 4));
    w.Add("a.b.txt", "dots");
    // With 500 more entries the lookups run over a table of realistic size. The loop below samples
    // every 37th item, 14 in total, from 0 to 481.
    for (int i = 0; i < 500; ++i) w.Add("item" + std::to_string(i) + ".bytes", std::to_string(i));
    auto bundle = AssetBundle::LoadFromMemory(w.ToBytes(), "lookup");
    ASSERT_TRUE(bundle);

    EXPECT_EQ(bundle->LoadAsset<TextAsset>("icon")->text(), "exact") << "the full name wins";
    // A full-name match settles the search even when its type does not fit: the request does not
    // go on to "icon.png".
    EXPECT_FALSE(bundle->LoadAsset<Texture2D>("icon")) << "an exact match of another type";
    EXPECT_TRUE(bundle->LoadAsset<Texture2D>("icon.png"));
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("icon.json")->text(), "{}");
    EXPECT_TRUE(bundle->LoadAsset<AudioClip>("clip"));
    EXPECT_FALSE(bundle->LoadAsset<Texture2D>("clip")) << "absent in that type";
    EXPECT_FALSE(bundle->LoadAsset<Sprite>("clip"));
    // The short name drops just the last extension, so "a.b.txt" answers to "a.b" but not to "a".
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("a.b")->text(), "dots");
    EXPECT_FALSE(bundle->LoadAsset("a"));
    EXPECT_FALSE(bundle->LoadAsset("missing"));
    EXPECT_FALSE(bundle->Contains("missing"));
    EXPECT_TRUE(bundle->Contains("clip.wav"));
    for (int i = 0; i < 500; i += 37) {
        auto t = bundle->LoadAsset<TextAsset>("item" + std::to_string(i));
        ASSERT_TRUE(t) << i;
        EXPECT_EQ(t->text(), std::to_string(i));
    }
    // Asking for something absent, or present in another type, returns null without an error in
    // the log.
    EXPECT_THAT(log.Errors(), IsEmpty());
}

TEST(AssetBundleLookup, EmptyBundlesAndEmptyAssetsOpen) {
    MainThreadLog log;
    test::TempDir dir;
    AssetBundleWriter none;
    AssetBundleWriter one;
    one.Add("empty.txt", "");
    // Runs the bundle without assets and the bundle with one zero-length asset through the same
    // three ways of opening.
    for (const AssetBundleWriter* w : {&none, &one}) {
        const std::string bytes = w->ToBytes();
        const fs::path file = dir / "bundle";
        // The file gets the prefix and is opened with an offset of 8; the bytes for the memory
        // cases have none.
        w->WriteFile(file, kPrefix);
        const std::shared_ptr<AssetBundle> bundles[] = {
            AssetBundle::LoadFromMemory(bytes, "text"),
            AssetBundle::LoadFromMemory(std::vector<std::uint8_t>(bytes.begin(), bytes.end())),
            AssetBundle::LoadFromFile(file.string(), 8),
        };
        for (const auto& bundle : bundles) {
            ASSERT_TRUE(bundle);
            EXPECT_EQ(bundle->assets().size(), w->count());
            EXPECT_FALSE(bundle->LoadAsset("missing"));
            if (w->count() == 1) {
                EXPECT_EQ(bundle->ReadBytes("empty"), std::string());
                EXPECT_EQ(bundle->LoadAsset<TextAsset>("empty")->text(), "");
            }
        }
    }
    EXPECT_THAT(log.Errors(), IsEmpty());
}

TEST(AssetBundleLookup, SharedShortNamesPickTheFirstOfAFittingType) {
    AssetBundleWriter w;
    w.Add("icon.png", TwoByTwoPng());
    w.Add("icon.json", "{}");
    auto bundle = AssetBundle::LoadFromMemory(w.ToBytes());
    ASSERT_TRUE(bundle);
    // With no type requested, the first entry in name order wins. The typed requests below pass
    // over "icon.json" because it is not an image.
    EXPECT_EQ(bundle->LoadAsset("icon")->type(), AssetType::Text) << "icon.json sorts first";
    EXPECT_TRUE(bundle->LoadAsset<Texture2D>("icon"));
    EXPECT_TRUE(bundle->LoadAsset<Sprite>("icon"));
}

TEST(AssetBundleLookup, UndecodableAssetsFailAloneWithOneError) {
    MainThreadLog log;
    AssetBundleWriter w;
    w.Add("broken.png", "not an image");
    w.Add("broken.wav", "RIFF....WAVE");
    w.Add("broken.prefab", "[1, 2]");
    w.Add("broken.mat", R"({"properties": {"_X": true}})");
    w.Add("broken.asset", "{");
    w.Add("fine.txt", "ok");
    auto bundle = AssetBundle::LoadFromMemory(w.ToBytes(), "mixed");
    ASSERT_TRUE(bundle);
    for (const char* name :
         {"broken.png", "broken.wav", "broken.prefab", "broken.mat", "broken.asset"}) {
        // Cleared for each asset, so the check demands exactly one error per failed load, naming
        // both the asset and the bundle.
        log.Clear();
        EXPECT_FALSE(bundle->LoadAsset(name)) << name;
        EXPECT_THAT(log.Errors(), ElementsAre(AllOf(HasSubstr(name), HasSubstr("mixed")))) << name;
    }
    // The bundle still works after five failed loads.
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("fine")->text(), "ok");
}

// Byte positions in the bundle data of a writer holding "a.txt" ("hello") and "b.txt"
// ("world"), in that order.
struct Layout {
    // The count sits at byte 8 and the table size at byte 16 of the 24-byte preamble, after which
    // the table starts.
    static constexpr std::size_t kCount = 8, kTableSize = 16;
    static constexpr std::size_t kTable = 24;
    // One entry is 24 bytes: 2 for the name length, 5 for the name, 1 for the type, 8 for the
    // offset and 8 for the size. The 5 holds because both names have five characters.
    static constexpr std::size_t kEntry = 2 + 5 + 1 + 8 + 8;
    static constexpr std::size_t kFirstType = kTable + 2 + 5;
    static constexpr std::size_t kFirstOffset = kFirstType + 1;
    // 24 + 24 + 16 = 64: past the preamble, the first entry, and the name, type and offset of the
    // second.
    static constexpr std::size_t kSecondSize = kTable + kEntry + 2 + 5 + 1 + 8;
    // 24 + 2 x 24 = 72. Another 16 bytes follow before the data, which therefore starts at 88.
    static constexpr std::size_t kNameIndex = kTable + 2 * kEntry;
    static constexpr std::size_t kData = kNameIndex + 16;
};

std::string TwoAssetBundle() {
    AssetBundleWriter w;
    w.Add("a.txt", "hello");
    w.Add("b.txt", "world");
    return w.ToBytes();
}

// Works on its own copy and replaces as many bytes as it is given, so the length and the later
// positions stay the same.
std::string Patch(std::string s, std::size_t at, std::string_view bytes) {
    s.replace(at, bytes.size(), bytes);
    return s;
}

// The n lowest bytes of the value, low byte first: Le(2, 4) is 02 00 00 00.
std::string Le(std::uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
    return s;
}

TEST(AssetBundleCorruption, BadDataFailsToOpenWithOneClearError) {
    const std::string good = TwoAssetBundle();
    // 88 + 10 = 98 bytes. If the format or the two assets change, this stops the test before
    // patches land in the wrong fields.
    ASSERT_EQ(good.size(), Layout::kData + 10);
    // The unpatched bundle must open, so a refusal in a case below comes from that case's own
    // change.
    ASSERT_TRUE(AssetBundle::LoadFromMemory(good));
    // Most cases damage one field and name the part of the message that must point to it. In the
    // size that wraps, "world" starts at 93, and 93 plus the largest 64-bit number wraps to 92,
    // inside the 98 bytes; a check on the plain sum would accept it. The case with the empty name
    // has no text to match and asks just for one error that names the bundle.
    struct Case {
        const char* what;
        std::string data;
        const char* fault;
    } cases[] = {
        {"empty", "", "shorter than its 24-byte preamble"},
        {"shorter than the preamble", good.substr(0, 10), "shorter than its 24-byte preamble"},
        {"not a bundle", Patch(good, 0, "PK\x03\x04"), "not a resource bundle"},
        {"newer format", Patch(good, 4, Le(2, 4)), "version 2"},
        {"truncated in the table", good.substr(0, 40), "runs past the end"},
        {"truncated in the blobs", good.substr(0, good.size() - 3), "lies outside"},
        {"table past the end", Patch(good, Layout::kTableSize, Le(1ull << 40, 8)),
         "runs past the end"},
        {"huge count", Patch(good, Layout::kCount, Le(0xFFFFFFFF, 4)), "cannot fit"},
        {"count too small for the table", Patch(good, Layout::kCount, Le(1, 4)),
         "indexes do not match"},
        {"blob offset past the end", Patch(good, Layout::kFirstOffset, Le(good.size() + 1, 8)),
         "'a.txt'"},
        {"blob offset inside the table", Patch(good, Layout::kFirstOffset, Le(10, 8)),
         "lies outside"},
        {"blob size wraps around", Patch(good, Layout::kSecondSize, Le(~0ull, 8)), "'b.txt'"},
        {"unknown type", Patch(good, Layout::kFirstType, "\x63"), "unknown type 99"},
        {"index out of range", Patch(good, Layout::kNameIndex, Le(7, 4)), "name index"},
        {"index out of order", Patch(good, Layout::kNameIndex, Le(1, 4) + Le(0, 4)), "name index"},
        {"empty name", Patch(good, Layout::kTable, Le(0, 2)), ""},
    };
    test::TempDir dir;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Each way of opening has its own block and recorder, so errors from one are not
            // counted for the other.
            MainThreadLog log;
            EXPECT_FALSE(AssetBundle::LoadFromMemory(c.data, "bad_bundle"));
            EXPECT_THAT(log.Errors(),
                        ElementsAre(AllOf(HasSubstr("bad_bundle"), HasSubstr(c.fault))));
        }
        {
            MainThreadLog log;
            // The same damage behind the prefix must give the same fault, this time under the
            // file's path, as no bundle name is passed.
            auto path = dir.Write("bad_file", kPrefix + c.data);
            EXPECT_FALSE(AssetBundle::LoadFromFile(path.string(), 8));
            EXPECT_THAT(log.Errors(),
                        ElementsAre(AllOf(HasSubstr(path.string()), HasSubstr(c.fault))));
        }
    }
}

TEST(AssetBundleCorruption, FilesThatCannotHoldABundle) {
    test::TempDir dir;
    auto tiny = dir.Write("tiny", "12345");
    const fs::path fifo = dir / "pipe";
    // An ordinary blocking open of a FIFO for reading waits until a writer appears, and here none
    // does, so a loader that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* fault;
    } cases[] = {
        {tiny.string(), "5 bytes, shorter than its 8-byte header"},
        {(dir / "missing").string(), "does not exist"},
        {dir.str(), "is a directory, not a file"},
        {fifo.string(), "is not a regular file (a FIFO)"},  // refused, never waited on
    };
    for (auto& c : cases) {
        MainThreadLog log;
        EXPECT_FALSE(AssetBundle::LoadFromFile(c.path, 8)) << c.path;
        EXPECT_THAT(log.Errors(), ElementsAre(AllOf(HasSubstr(c.path), HasSubstr(c.fault))));
    }
}

TEST(AssetBundleCorruption, AFileTruncatedAfterOpeningFailsTheLoadOnly) {
    MainThreadLog log;
    test::TempDir dir;
    auto path = dir.Write("b", TwoAssetBundle());
    auto bundle = AssetBundle::LoadFromFile(path.string());
    ASSERT_TRUE(bundle);
    // Leaves 93 bytes: the table and "hello", which occupies 88 to 92. The bundle opened with the
    // full file, so the loss must come up when "b.txt" is read, while "a.txt" still loads.
    fs::resize_file(path, Layout::kData + 5);  // "a.txt" whole, "b.txt" gone
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("a")->text(), "hello");
    EXPECT_FALSE(bundle->LoadAsset("b"));
    EXPECT_THAT(log.Errors(), ElementsAre(HasSubstr("'b.txt'")));
}

TEST(AssetBundleManifestTest, AllDependenciesComeBeforeTheirDependentsOnce) {
    // app -> ui, fx; ui -> common; fx -> common, shaders; common -> shaders
    AssetBundleManifest m({{"app", {"ui", "fx"}},
                           {"ui", {"common"}},
                           {"fx", {"common", "shaders", "common"}},
                           {"common", {"shaders"}},
                           {"shaders", {}}});
    // Dependencies are followed in listed order and each bundle is added after its own: ui leads
    // to common and then shaders, giving shaders, common, ui; fx comes last, as its own needs are
    // already listed.
    EXPECT_THAT(m.GetAllDependencies("app"), ElementsAre("shaders", "common", "ui", "fx"));
    // "common" appears twice in the list of fx but once in the result.
    EXPECT_THAT(m.GetAllDependencies("fx"), ElementsAre("shaders", "common"));
    EXPECT_THAT(m.GetAllDependencies("shaders"), ElementsAre());
    EXPECT_THAT(m.GetAllDependencies("unknown"), ElementsAre());
    EXPECT_THAT(m.GetDirectDependencies("app"), ElementsAre("ui", "fx"));
    EXPECT_THAT(m.GetAllAssetBundles(), ElementsAre("app", "common", "fx", "shaders", "ui"));

    // A manifest written as JSON and parsed again must give the same order.
    auto parsed = AssetBundleManifest::Parse("m", m.ToJson(), nullptr);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->GetAllDependencies("app"), m.GetAllDependencies("app"));
}

TEST(AssetBundleManifestTest, ACycleIsCutAndLoggedOnce) {
    MainThreadLog log;
    AssetBundleManifest m({{"a", {"b"}}, {"b", {"c"}}, {"c", {"a", "d"}}, {"d", {}}});
    // From a the path runs b, c, then back to a, where it is cut; c goes on to d, so the result is
    // d, c, b. The bundle asked about is not part of its own list.
    EXPECT_THAT(m.GetAllDependencies("a"), ElementsAre("d", "c", "b"));
    EXPECT_THAT(m.GetAllDependencies("b"), ElementsAre("a", "d", "c"));
    // The second query meets the same cycle from another start, yet the log still holds a single
    // message.
    EXPECT_THAT(log.Errors(), ElementsAre(HasSubstr("a -> b -> c -> a")));

    AssetBundleManifest self(AssetBundleManifest::Graph{{"s", {"s"}}});
    EXPECT_THAT(self.GetAllDependencies("s"), ElementsAre());
}

TEST(AssetBundleManifestTest, MalformedManifestsDoNotParse) {
    for (const char* text : {"[]", R"({"a": "b"})", R"({"a": [1]})", "{"}) {
        std::string error;
        EXPECT_FALSE(AssetBundleManifest::Parse("m", text, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

TEST(TextureAssetTest, PixelsSurviveAPngRoundTrip) {
    Texture2D tex(3, 2);
    tex.SetPixel(0, 0, {1, 2, 3, 4});
    tex.SetPixel(2, 1, {250, 251, 252, 253});
    // Writing outside the picture does nothing, while reading outside it, further below, returns
    // the nearest edge pixel.
    tex.SetPixel(5, 5, {9, 9, 9, 9});  // outside: ignored
    auto png = tex.EncodeToPNG();
    int w = 0, h = 0, n = 0;
    stbi_uc* top = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 4);
    ASSERT_TRUE(top);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // The texture counts rows from the bottom and the file from the top, so pixel (2, 1) of a
    // texture two rows high is in the file's first row.
    EXPECT_EQ(top[(0 * 3 + 2) * 4], 250) << "the texture's top row is the file's first";
    // Byte 15 is the alpha of the texture's pixel (0, 0), set to 4 above and found in the file's
    // second row.
    EXPECT_EQ(top[(1 * 3 + 0) * 4 + 3], 4);
    stbi_image_free(top);

    Texture2D back(0, 0);
    ASSERT_TRUE(back.LoadImage(png));
    EXPECT_EQ(back.pixels(), tex.pixels());
    EXPECT_EQ(back.GetPixel(99, 99), (Color32{250, 251, 252, 253})) << "clamped to the edge";
    EXPECT_EQ(back.GetPixel(-1, -1), (Color32{1, 2, 3, 4}));
    // A failed load leaves the earlier picture in place, so the width is still 3.
    EXPECT_FALSE(back.LoadImage(std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(back.width(), 3);
}

TEST(AudioClipAssetTest, FormatsAndBrokenHeaders) {
    std::string error;
    auto wav = StereoWav(44100, 10);
    // A view and not a copy: the string passed in has to live as long as the span is used.
    auto bytes = [](const std::string& s) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()),
                                             s.size());
    };
    // A data chunk whose size runs past the file (as streaming writers leave it) keeps what
    // is there, in whole frames.
    std::string open = wav.substr(0, wav.size() - 3);
    auto clip = AudioClip::FromWav("open", bytes(open), &error);
    ASSERT_TRUE(clip) << error;
    // 10 frames are 40 bytes; without the last 3 there are 37, which hold 9 whole frames of 4
    // bytes, or 36.
    EXPECT_EQ(clip->samples(), 9);
    EXPECT_EQ(clip->pcm().size(), 36u);

    // Byte 20 holds the format code and byte 22 the channel count. A cut at 30 ends inside the
    // format chunk, and a cut at 36 ends right after it, before the data chunk.
    struct Case {
        const char* what;
        std::string data;
    } bad[] = {
        {"empty", ""},
        {"not RIFF", "RIFX" + wav.substr(4)},
        {"format chunk cut", wav.substr(0, 30)},
        {"compressed", Patch(wav, 20, Le(2, 2))},
        {"no channels", Patch(wav, 22, Le(0, 2))},
        {"no data chunk", wav.substr(0, 36)},
    };
    for (auto& c : bad) {
        error.clear();
        EXPECT_FALSE(AudioClip::FromWav("x", bytes(c.data), &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(PackBundlesTest, NamesSkipsAndProgress) {
    test::TempDir src, out;
    src.Write("arts/PathBin/paths.bytes", "p");
    src.Write("arts/PathBin/paths.bytes.meta", "m");
    src.Write("arts/PathBin/.DS_Store", "x");
    // Has a comment, a blank line, spaces around a name and a Windows line end. The bundle name
    // and the folder path with its capitals mean the same bundle, so they must give one
    // dependency.
    src.Write("UI/Shop/deps.txt",
              "# the shop needs the paths\n\n  arts_pathbin  \r\narts/PathBin/\n");
    src.Write("UI/Shop/shop.prefab", "{}");
    // A file directly in the source root belongs to no bundle and brings the one warning expected
    // below; the hidden folder is passed over without one.
    src.Write("readme.txt", "not in a bundle");
    src.Write(".git/objects/x", "hidden");
    std::vector<std::string> progress, warnings;
    PackOptions options{kPrefix, [&](const std::string& s) { progress.push_back(s); },
                        [&](const std::string& s) { warnings.push_back(s); }};
    auto result = PackBundles(src.path(), out.path(), options);
    EXPECT_THAT(result.bundles, ElementsAre("arts_pathbin", "ui_shop"));
    // One message for each of the two bundles and a last one for the manifest.
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_THAT(progress[0], HasSubstr("arts_pathbin: 1 assets"));
    EXPECT_THAT(progress[2], HasSubstr("StreamingAssets"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr("readme.txt"));

    std::vector<std::string> written;
    for (auto& e : fs::directory_iterator(out.path()))
        written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    // Compares the whole folder, so a leftover temporary file would fail the test.
    EXPECT_THAT(written, ElementsAre("StreamingAssets", "arts_pathbin", "ui_shop"));
    EXPECT_EQ(test::ReadFile(out / "ui_shop").substr(0, 8), kPrefix);

    auto manifest = AssetBundle::LoadFromFile((out / "StreamingAssets").string(), 8)
                        ->LoadAsset<AssetBundleManifest>(AssetBundleManifest::kAssetName);
    ASSERT_TRUE(manifest);
    EXPECT_THAT(manifest->GetDirectDependencies("ui_shop"), ElementsAre("arts_pathbin"));
    EXPECT_THAT(AssetBundle::LoadFromFile((out / "arts_pathbin").string(), 8)->GetAllAssetNames(),
                ElementsAre("paths.bytes"));
}

TEST(PackBundlesTest, BadSourcesFailBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        const char* fault;
    } cases[] = {
        {"missing dependency",
         {{"a/x.txt", "x"}, {"a/deps.txt", "b\n"}},
         "bundle 'a' (a/deps.txt) depends on 'b'"},
        {"self dependency", {{"a/x.txt", "x"}, {"a/deps.txt", "a"}}, "depends on itself"},
        {"same bundle name", {{"A/b/x.txt", "x"}, {"a_b/y.txt", "y"}}, "both give the bundle name"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir src, out;
        for (auto& [name, bytes] : c.files) src.Write(name, bytes);
        try {
            // The output folder does not exist yet, so its absence afterwards proves that the
            // check ran before anything was written.
            PackBundles(src.path(), out / "bundles", {kPrefix, {}, {}});
            ADD_FAILURE() << "packed";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.fault));
        }
        EXPECT_FALSE(fs::exists(out / "bundles"));
    }
}

TEST(PackBundlesTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    test::TempDir dir;
    auto target = dir.Write("bundle", "old");
    AssetBundleWriter w;
    w.Add("a.txt", "new");
    // Adding a missing file is accepted; the error comes when the bundle is written and the file
    // has to be read.
    w.AddFile("gone.txt", dir / "does-not-exist");
    EXPECT_THROW(w.WriteFile(target, kPrefix), Error);
    EXPECT_EQ(test::ReadFile(target), "old");
    // The one remaining entry is the old bundle. A temporary file left by the failed write would
    // make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    AssetBundleWriter dup;
    dup.Add("a.txt", "1");
    // A name must be unique and not empty, and both rules are enforced when the asset is added.
    EXPECT_THROW(dup.Add("a.txt", "2"), Error);
    EXPECT_THROW(dup.Add("", "2"), Error);
}

}  // namespace
}  // namespace reef
