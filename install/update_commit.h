// The all-or-nothing install of unpacked packages. Packages for the data folder unpack into a
// staging folder of the host's own inside it (".reef-update/files"); the commit writes the new
// version list beside them, then a journal naming every staged file, then moves the files into
// place, then version.txt, then removes the journal. A start that finds a journal finishes the
// moves before anything reads the data folder (roll forward); staged files without a journal
// are an unfinished update and are dropped. So a start sees the old set or the new one, never
// a mix.
#pragma once
#include <string>
#include <string_view>

namespace reef {

class UpdateCommit {
public:
    // The host's own folder inside a data folder.
    static constexpr std::string_view kStageName = ".reef-update";

    // <dataPath>/.reef-update and the folder packages unpack into.
    static std::string StageFolder(const std::string& dataPath);
    static std::string StagedFilesFolder(const std::string& dataPath);

    // Where a package bound for `savePath` unpacks: the staging folder when `savePath` is the
    // data folder (DataFolders::DataPath()), else `savePath` itself.
    static std::string UnpackTarget(const std::string& savePath);

    // Before a new unpacking: finishes a journalled commit, then drops staged files.
    static void PrepareStage(const std::string& dataPath);
    // Throws reef::Error when a staged file cannot take its place (a folder there, or a file
    // where its folder goes): the unpacking that staged it fails.
    static void CheckStaged(const std::string& dataPath);
    // Drops the staged files (a failed unpacking).
    static void DropStage(const std::string& dataPath);

    // Installs the staged files and `versionList` as version.txt. Without staged files it only
    // replaces version.txt. The staged files (unpacked without a sync each) are made durable by
    // one sync of their file system before the journal names them; a failed sync throws. A staged
    // file whose place is taken by a folder (or whose folder is a file) refuses the commit before
    // anything moves: throws reef::Error, old set intact. An error while moving throws too; the
    // journal stays and the next start finishes the moves.
    static void Commit(const std::string& dataPath, std::string_view versionList);

    // At start: finishes a journalled commit, drops an unfinished staging, and removes the
    // temporary files that a killed process left in the data and zip folders (".NAME.tmp-PID-N"
    // of other processes). Logs what it did; never throws.
    static void Recover(const std::string& dataPath, const std::string& zipPath);

    // Whether a file name is one of the host's temporary names (".NAME.tmp-PID-N").
    static bool IsTemporaryName(std::string_view name, long* pid = nullptr);
};

}  // namespace reef
