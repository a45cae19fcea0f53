#pragma once
// The script host's only source of script files: loose "?.lua" files along a search list, or
// text assets inside script bundles (resource bundle files with the 8-byte prefix).
//
// Script bundles: the root bundle "lua" holds "luabundle.txt" (the other bundle names) and the
// scripts without a directory. A script "a/b/Cat" lives in the bundle "lua_a_b" (directory
// lower-cased, "/" -> "_") as the asset "Cat.lua" (case kept). Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/bundle/asset_bundle.h"

namespace reef {

class LuaLoader {
public:
    // Takes the current-instance slot; beZip comes from AppConst::LuaBundleMode.
    LuaLoader();
    ~LuaLoader();
    LuaLoader(const LuaLoader&) = delete;
    LuaLoader& operator=(const LuaLoader&) = delete;

    // The loader the script engine reads through, or null.
    static LuaLoader* Instance();
    // Takes the current-instance slot back (a state kept after its replacement failed).
    void MakeCurrent();

    // True when scripts come from script bundles.
    bool beZip = false;
    // Search patterns in order; "?" stands for the module path ("/root/Lua/?.lua").
    std::vector<std::string> searchPaths;
    // Open script bundles by exact name.
    std::map<std::string, std::shared_ptr<AssetBundle>> zipMap;

    // False when the pattern is already listed; otherwise inserted first or appended.
    bool AddSearchPath(const std::string& path, bool front = false);
    bool RemoveSearchPath(const std::string& path);

    // The file of a script along the search list: "" for an empty name; a rooted name is
    // returned as it is (".lua" appended when missing) without looking at the disk; otherwise
    // the first pattern with "?" replaced by the name (a trailing ".lua" dropped first) that
    // names an existing file, or none.
    std::optional<std::string> FindFile(const std::string& fileName) const;
    // The bytes of a script: from the bundles with beZip, else the file FindFile names.
    std::optional<std::string> ReadFile(const std::string& fileName, bool logMiss = true) const;
    // The bytes of a script from its bundle. None when that bundle is not open (silently) or
    // holds no such asset (logged when logMiss is set).
    std::optional<std::string> ReadZipFile(const std::string& fileName, bool logMiss = true) const;
    // The bundle and asset names a script is stored under.
    static std::pair<std::string, std::string> ZipLocation(const std::string& fileName);

    // Opens DataFolders::DataPath()/name, else <packaged folder>/name, and stores it in zipMap (an
    // entry of that name is replaced). None, with "load fail <name>" logged, when neither
    // opens.
    std::shared_ptr<AssetBundle> LoadLuaBundle(const std::string& bundleName);
    // Opens a bundle file (after its 8-byte prefix) in place.
    std::shared_ptr<AssetBundle> LoadBundleFromPath(const std::string& bundleurl);

    // Whether zipMap holds exactly this name (case-sensitive).
    bool ContainsBundle(const std::string& bundleName) const;
    void AddSearchBundle(const std::string& name, std::shared_ptr<AssetBundle> bundle);
    // AddSearchBundle under the lower-cased name; nothing for an empty name or no bundle.
    void AddBundle(const std::string& bundleName, std::shared_ptr<AssetBundle> bundle);
    // Closes every bundle with everything loaded from it, logging "unload <name>"; the entries
    // stay in zipMap.
    void UnLoadBundle();
    // Leaves the current-instance slot (if it holds this loader), empties the search list and
    // closes and forgets every bundle. Called when the script state is disposed.
    void Dispose();

    // The places searched for a script that was not found, for the engine's error message.
    std::string DescribeSearch(const std::string& fileName) const;
};

}  // namespace reef
