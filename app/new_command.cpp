/*
 * Creates the folder of a new minimal game, partly copied from the sample game and partly written
 * from the texts below. NewCommand first rules out a wrong argument, an existing target and an
 * absent sample. It then fills a temporary folder beside the target and renames it into place as
 * the last step, so the target name appears with its content complete. A failure while filling or
 * renaming goes through one handler that removes the temporary folder. The screen, the entry
 * script and the test refer to each other by name and have to change together.
 */
#include "app/new_command.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/host_runner.h"
#include "engine/io/atomic_file.h"

namespace reef {

namespace fs = std::filesystem;

namespace {

// Becomes StreamingAssets/config.txt. All values are quoted strings, the booleans and ports
// included. Port 36782 stands both in WebPort and inside CheckStopServerUrl, so a change to one
// needs the other.
constexpr const char* kConfig = R"({
  "Channel": "Default",
  "UpdateChannel": "",
  "ChannelCode": "GF0SN10000",
  "LuaBundleMode": "false",
  "UpdateMode": "false",
  "UpdateCheck": "false",
  "UpdateUrl": "/reef/update",
  "CheckStopServerUrl": "http://127.0.0.1:36782/reef/stopserver",
  "GM": "false",
  "Visitor": "true",
  "Environment": "Default",
  "VersionFlag": "Default",
  "ExcuteEnvironment": "Default",
  "isReleaseEnvironment": "false",
  "EnableInstallApk": "false",
  "isDotBeforeLogin": "false",
  "isGameDotEnable": "false",
  "GameIp": "127.0.0.1",
  "GamePort": "18888",
  "WebIp": "127.0.0.1",
  "WebPort": "36782",
  "Version": "1.0.0.0",
  "ReferenceChannel": "default"
}
)";

// Becomes Nerla/Lua/Main.lua. It instantiates Prefabs/MainScreen and looks up the children Label
// and Button, so those names must match kScreen. Running the file again keeps the Game table but
// sets the click count back to 0.
constexpr const char* kMain =
    R"(-- The game's entry: the host runs this file once the scripts start, then calls Main().
-- Update(dt) is called every frame; Game.CheckApplicationQuit() while the back key is held.
Game = Game or {}
Game.clicks = 0

function Main()
    LOG.Log("Main: the game is running")
    -- Main runs again on each reload (reef run --watch): the last run's screen goes first.
    local old = GameObject.Find("MainScreen")
    if old then GameObject.Destroy(old) end
    Game.screen = Resources.Instantiate("Prefabs/MainScreen")
    local t = Game.screen.transform
    Game.label = t:Find("Label"):GetComponent(Text)
    UIUtility.AddClickEvent(t:Find("Button").gameObject, Game.OnButton)
end

function Game.OnButton()
    Game.clicks = Game.clicks + 1
    Game.label.text = "Clicked " .. Game.clicks .. " times"
    LOG.Log("Game: button clicked {0}", Game.clicks)
end
)";

// Becomes Resources/Prefabs/MainScreen.json. Label and Button are direct children of the root,
// where the script's Find calls look for them. The background, the label and the button's caption
// switch raycastTarget off, which leaves the button's own image to take the pointer. The
// background's size repeats the reference resolution of 1280 by 720.
constexpr const char* kScreen = R"({
  "name": "MainScreen",
  "components": [
    { "type": "RectTransform" },
    { "type": "Canvas", "fields": { "sortingOrder": 10 } },
    { "type": "CanvasScaler",
      "fields": { "uiScaleMode": 1, "referenceResolution": [1280, 720], "matchWidthOrHeight": 1 } },
    { "type": "GraphicRaycaster" }
  ],
  "children": [
    { "name": "Background",
      "components": [
        { "type": "RectTransform", "fields": { "sizeDelta": [1280, 720] } },
        { "type": "Image", "fields": { "color": [0.1, 0.3, 0.45, 1], "raycastTarget": false } }
      ] },
    { "name": "Label",
      "components": [
        { "type": "RectTransform", "fields": { "anchoredPosition": [0, 120], "sizeDelta": [800, 80] } },
        { "type": "Text",
          "fields": { "text": "A new game", "fontSize": 48, "alignment": 4,
                      "color": [1, 1, 1, 1], "raycastTarget": false } }
      ] },
    { "name": "Button",
      "components": [
        { "type": "RectTransform", "fields": { "anchoredPosition": [0, -40], "sizeDelta": [240, 80] } },
        { "type": "Image", "fields": { "color": [1, 0.8, 0.3, 1] } },
        { "type": "Button" }
      ],
      "children": [
        { "name": "Text",
          "components": [
            { "type": "RectTransform", "fields": { "sizeDelta": [240, 80] } },
            { "type": "Text",
              "fields": { "text": "Click", "fontSize": 32, "alignment": 4,
                          "color": [0.2, 0.1, 0, 1], "raycastTarget": false } }
          ] }
      ] }
  ]
}
)";

// Becomes tests/main_test.lua. It calls Game.OnButton directly instead of sending a pointer event,
// so it covers the handler and the presence of the Button component. The expected text holds 1
// because the script starts its count at 0 and the handler runs once.
constexpr const char* kTest = R"(-- Run with: reef script tests/main_test.lua --data . --fast
-- The test runs after Main; coroutine.yield() waits one frame.
assert(Game.screen, "Main did not build the screen")
local button = Game.screen.transform:Find("Button").gameObject
assert(button:GetComponent(Button), "the screen has no button")
Game.OnButton()
coroutine.yield()
assert(Game.label.text == "Clicked 1 times", "the label says " .. Game.label.text)
LOG.Log("main_test: passed")
)";

// A file to write: its path relative to the new game's folder and its exact content.
struct File {
    const char* path;
    std::string bytes;
};

// Copies one file, creating the folders above it. Both calls throw on failure, and copy_file also
// throws when the target exists; NewCommand relies on that to reach its cleanup.
void Copy(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to);
}

}  // namespace

int NewCommand(cli::Args& args) {
    if (args.Help()) {
        std::printf(
            "usage: reef new DIR\n\n"
            "Writes a minimal game to DIR, which must not exist: StreamingAssets/ (config.txt\n"
            "with the update off, the version files), Nerla/Lua/Main.lua (a Main building one\n"
            "screen with a button), Resources/Prefabs/ (that screen and the loading and notice\n"
            "panels the update shows), settings.dev.json (development settings) and\n"
            "tests/main_test.lua. Then:\n"
            "  reef run --data DIR --window\n"
            "  reef script DIR/tests/main_test.lua --data DIR --fast\n"
            "Nothing is left behind when it fails. docs/hot-update.md (in the source tree) takes\n"
            "such a game to a hot update served by nginx.\n");
        return 0;
    }
    std::vector<std::string> rest = args.Rest();
    if (rest.size() != 1) throw cli::UsageError{"give one folder to create"};
    const fs::path dir = rest[0];
    // Calls given this code report through it instead of throwing, which matters for those outside
    // the try block.
    std::error_code ec;
    // symlink_status looks at the link itself, so even a link that points nowhere counts as
    // existing.
    if (fs::exists(fs::symlink_status(dir, ec))) {
        std::fprintf(stderr, "reef new: %s exists already; give a new folder\n",
                     dir.string().c_str());
        return 1;
    }
    // Looked up before anything is created, so this failure has nothing to clean up.
    const std::string sample = SampleGameDir();
    if (sample.empty()) {
        std::fprintf(stderr, "reef new: the sample game is not installed beside reef\n");
        return 1;
    }
    fs::path parent = dir.parent_path();
    // A plain name such as mygame has an empty parent path; the current folder takes its place.
    if (parent.empty()) parent = ".";
    // The temporary folder shares the target's parent, because a rename cannot cross file systems.
    // For games/fish the template is games/.fish.new-XXXXXX, and mkdtemp overwrites the six X
    // characters in this string with a unique ending.
    std::string tmpl = (parent / ("." + dir.filename().string() + ".new-XXXXXX")).string();
    if (!fs::is_directory(parent, ec) || !::mkdtemp(tmpl.data())) {
        std::fprintf(stderr, "reef new: cannot write in %s: %s\n", parent.string().c_str(),
                     std::strerror(errno));
        return 1;
    }
    // From here on the folder exists, and each way out must either rename it or remove it.
    const fs::path work = tmpl;
    try {
        const fs::path from = sample;
        // These files keep the relative path they have in the sample game.
        for (const char* f :
             {"StreamingAssets/version.txt", "Resources/Prefabs/Loading/LoadingPanel.json",
              "Resources/Prefabs/Update/AbnormalPanel.json", "settings.dev.json"})
            Copy(from / f, work / f);
        // version_num.txt: no version is published yet, so the first one published differs.
        for (const File& f :
             {File{"StreamingAssets/version_num.txt", "0"},
              File{"StreamingAssets/config.txt", kConfig}, File{"Nerla/Lua/Main.lua", kMain},
              File{"Resources/Prefabs/MainScreen.json", kScreen},
              File{"tests/main_test.lua", kTest}}) {
            // Several of these files lie in folders that the copies above did not create, such as
            // Nerla/Lua and tests.
            fs::create_directories((work / f.path).parent_path());
            WriteFileAtomically(work / f.path, f.bytes);
        }
        // mkdtemp creates the folder with access for its owner alone (0700). This sets 0755, so
        // that other users can read the game as they could in an ordinary folder.
        fs::permissions(work, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        // The check at the start may be out of date by now. With RENAME_NOREPLACE the kernel
        // refuses a target that has appeared since, whereas a plain rename would replace an empty
        // folder.
        if (::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, dir.c_str(), RENAME_NOREPLACE) != 0)
            throw fs::filesystem_error("cannot create " + dir.string(), dir,
                                       std::error_code(errno, std::generic_category()));
    } catch (const std::exception& e) {
        // The error-code form does not throw, so a failed removal cannot hide the error being
        // reported.
        fs::remove_all(work, ec);
        std::fprintf(stderr, "reef new: %s\n", e.what());
        return 1;
    }
    std::printf(
        "reef new: wrote a new game to %s\n"
        "  run it:   reef run --data %s --window\n"
        "  test it:  reef script %s/tests/main_test.lua --data %s --fast\n",
        dir.string().c_str(), dir.string().c_str(), dir.string().c_str(), dir.string().c_str());
    return 0;
}

}  // namespace reef
