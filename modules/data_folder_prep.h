// The first-run preparation of the writable data folder, shared by the boot (on a new
// application version) and by scripts (FileFetchComp.FirstMoveFiles).
#pragma once
#include <string>

#include "engine/core/routine.h"

namespace reef::DataFolderPrep {

enum class Result { Prepared, Kept, Failed };

// Wipes or creates the data folder (a Windows build whose channel code does not start with
// "GFPC" keeps an existing one: Kept), reloads the bundle manifest, logs "application init : "
// and the platform, and fills the folder: on Android every "init.txt" entry and the version
// files extracted from the packaged folder, elsewhere the version files copied into a new
// folder. Failures are logged (Failed).
Routine Prepare(Result* result);

// Fetches localPath through a web request and writes the bytes to writePath. A failed fetch
// writes nothing: the error is logged with the path and `ok` (when given) is false.
Routine ExtractFile(std::string localPath, std::string writePath, bool* ok = nullptr);

// "LocalVersion" in the encrypted prefs; errors are logged (empty when it cannot be read).
std::string StoredLocalVersion();
// Stores AppConst.AppVersion as "LocalVersion" and saves the prefs.
void StoreLocalVersion();

}  // namespace reef::DataFolderPrep
