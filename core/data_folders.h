// The host's data folders, computed on every call from AppConst::UpdateMode and Application.
// Util (util/util.h) offers the same to scripts.
#pragma once
#include <string>

namespace reef {

struct DataFolders {
    // The writable folder of installed resources and scripts.
    //   UpdateMode on, Windows player: the packaged folder with its last path element
    //                                  "StreamingAssets" replaced by "_Data/Tormik";
    //   UpdateMode on, other platforms: persistentDataPath + "/StreamingAssets";
    //   UpdateMode off:                 the packaged folder itself.
    static std::string DataPath();
    // The folder of downloaded packages: the same rule with "_Data/Zips" (Windows), "/Zips"
    // under the persistent folder, and the packaged folder + "/Zips" with UpdateMode off.
    static std::string DataZipPath();
    // The packaged data folder + "/".
    static std::string StreamingAssetUrl();
};

}  // namespace reef
