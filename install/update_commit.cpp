/*
 * Installs staged files and the version list into the data folder by way of a journal. Packages
 * unpack into the stage's files folder, CheckStaged tests their places, and Commit writes the
 * version list, then the journal, and lets Apply move everything. Until the journal exists the
 * staged update has changed nothing outside the stage, so Recover may drop it. Once it exists,
 * Recover and PrepareStage finish the moves instead.
 */
#include "install/update_commit.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "core/data_folders.h"
#include "engine/base/error.h"
#include "engine/io/atomic_file.h"
#include "engine/io/regular_file.h"
#include "install/update_stage.h"
#include "log/log.h"

namespace reef {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJournalHead = "reef-update-journal 1\n";
constexpr const char* kJournal = "journal";
constexpr const char* kVersion = "version.txt";

fs::path Stage(const std::string& dataPath) {
    return fs::path(dataPath) / std::string(UpdateCommit::kStageName);
}

// Relative paths of the regular files below `root`, sorted.
std::vector<std::string> StagedFiles(const fs::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    // A missing folder gives an empty list, which Commit takes as an update of the version list
    // alone.
    if (!fs::is_directory(root, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it)
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            out.push_back(fs::relative(it->path(), root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

// "count\n" then "length:path\n" per file: names may hold any byte but NUL.
std::string JournalText(const std::vector<std::string>& files) {
    std::string out(kJournalHead);
    out += std::to_string(files.size()) + "\n";
    for (const auto& f : files) out += std::to_string(f.size()) + ":" + f + "\n";
    return out;
}

// Reads back what JournalText wrote. For the single file a.lua, the text after the head line is a
// count line "1" and then "5:a.lua"; the length says where the name ends, so a name may itself
// hold a colon or a line feed.
std::vector<std::string> ParseJournal(const std::string& text) {
    if (!text.starts_with(kJournalHead)) throw Error("not an update journal");
    std::size_t pos = kJournalHead.size();
    // Reads a decimal number that must be followed by the given byte, and leaves pos just past
    // that byte, so pos is at most the text's size.
    auto number = [&](char end) {
        std::size_t v = 0;
        const auto* first = text.data() + pos;
        const auto [p, ec] = std::from_chars(first, text.data() + text.size(), v);
        if (ec != std::errc() || p == text.data() + text.size() || *p != end)
            throw Error("damaged update journal");
        pos = std::size_t(p - text.data()) + 1;
        return v;
    };
    const std::size_t count = number('\n');
    std::vector<std::string> files;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = number(':');
        // The length is compared with what is left first, so that pos + length cannot overflow.
        // The second test makes sure a byte remains for the line feed.
        if (length > text.size() - pos || pos + length >= text.size() || text[pos + length] != '\n')
            throw Error("damaged update journal");
        files.push_back(text.substr(pos, length));
        pos += length + 1;
    }
    return files;
}

// The moves of a journalled commit; each one is skipped once done, so a start repeats it safely.
void Apply(const std::string& dataPath) {
    const fs::path stage = Stage(dataPath);
    const fs::path staged = stage / "files";
    const std::vector<std::string> files =
        ParseJournal(ReadRegularFile((stage / kJournal).string()));
    // Collects each target folder once, so that it is synced once however many files it receives.
    std::set<fs::path> folders;
    for (const std::string& rel : files) {
        const fs::path from = staged / rel, to = fs::path(dataPath) / rel;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(from, ec))) continue;  // moved before a kill
        fs::create_directories(to.parent_path());
        fs::rename(from, to);
        folders.insert(to.parent_path());
        Version::UpdateStage::Reach("commit-move");
    }
    // The moves are made durable before version.txt is replaced, or a power loss could leave the
    // new version list beside old files.
    for (const auto& f : folders) SyncFolder(f);
    std::error_code ec;
    // No version list in the stage means that an earlier run already moved it.
    if (fs::exists(stage / kVersion, ec)) {
        fs::rename(stage / kVersion, fs::path(dataPath) / kVersion);
        SyncFolder(dataPath);
    }
    Version::UpdateStage::Reach("commit-version");
    // The journal goes first, and its removal is synced before the rest is deleted. A kill after
    // that leaves a stage without a journal, which Recover drops; every file has already been
    // moved by then.
    fs::remove(stage / kJournal);
    SyncFolder(stage);
    fs::remove_all(stage, ec);
}

// Refuses files whose place is a folder, or whose folder is a file, before the journal exists.
void CheckPlaces(const std::string& dataPath, const std::vector<std::string>& files) {
    for (const std::string& rel : files) {
        if (fs::path(rel).begin()->string() == UpdateCommit::kStageName)
            throw Error("the update holds '" + rel + "', inside the host's own staging folder");
        std::error_code ec;
        fs::path at = fs::path(dataPath);
        const fs::path relPath(rel);
        std::size_t i = 0, n = std::size_t(std::distance(relPath.begin(), relPath.end()));
        // Walks down from the data folder. For a/b.lua, a is segment 1 of 2 and must be a folder
        // if it exists, and b.lua is the last and must not be one. The first missing segment ends
        // the walk, since Apply creates the folders below it. A link counts as no folder, because
        // symlink_status does not follow it.
        for (const auto& seg : relPath) {
            at /= seg;
            const auto st = fs::symlink_status(at, ec);
            if (!fs::exists(st)) break;
            const bool last = ++i == n;
            if (last && fs::is_directory(st))
                throw Error("cannot install '" + rel + "': '" + at.string() + "' is a folder");
            if (!last && !fs::is_directory(st))
                throw Error("cannot install '" + rel + "': '" + at.string() + "' is not a folder");
        }
    }
}

}  // namespace

std::string UpdateCommit::StageFolder(const std::string& dataPath) {
    return Stage(dataPath).string();
}

std::string UpdateCommit::StagedFilesFolder(const std::string& dataPath) {
    return (Stage(dataPath) / "files").string();
}

std::string UpdateCommit::UnpackTarget(const std::string& savePath) {
    const std::string data = DataFolders::DataPath();
    std::error_code ec;
    // The comparison by text also works for folders that do not exist yet; equivalent adds other
    // spellings and links to the same folder, and gives false on an error.
    if (!data.empty() && !savePath.empty() &&
        (fs::path(savePath).lexically_normal() == fs::path(data).lexically_normal() ||
         fs::equivalent(savePath, data, ec)))
        return StagedFilesFolder(data);
    return savePath;
}

void UpdateCommit::PrepareStage(const std::string& dataPath) {
    std::error_code ec;
    const fs::path stage = Stage(dataPath);
    // A journal left here belongs to a commit that may be half moved, so it is finished before the
    // stage is cleared. If Apply throws, the stage stays for another try.
    if (fs::exists(stage / kJournal, ec)) Apply(dataPath);
    fs::remove_all(stage, ec);
    // Leftovers must stop the update, because Commit installs whatever lies in the files folder.
    if (ec) throw Error("cannot clear " + stage.string() + ": " + ec.message());
}

void UpdateCommit::CheckStaged(const std::string& dataPath) {
    CheckPlaces(dataPath, StagedFiles(Stage(dataPath) / "files"));
}

void UpdateCommit::DropStage(const std::string& dataPath) {
    std::error_code ec;
    // A stage with a journal is kept: it may hold the only copy of files that a commit has still
    // to move.
    if (!fs::exists(Stage(dataPath) / kJournal, ec)) fs::remove_all(Stage(dataPath), ec);
}

void UpdateCommit::Commit(const std::string& dataPath, std::string_view versionList) {
    const fs::path stage = Stage(dataPath);
    const std::vector<std::string> files = StagedFiles(stage / "files");
    // Without staged files there is a single file to replace, and one atomic write needs no
    // journal.
    if (files.empty()) {
        WriteFileAtomically(fs::path(dataPath) / kVersion, versionList);
        std::error_code ec;
        fs::remove_all(stage, ec);
        return;
    }
    // Checked before the journal is written, because a place that blocks a move in Apply would
    // block it again at the next Recover.
    CheckPlaces(dataPath, files);
    // The staged files were written without a sync each: one sync makes all of them durable
    // before the journal names them.
    SyncFileSystem(stage / "files");
    // Must precede the journal, since Apply takes a missing version list as one already installed.
    WriteFileAtomically(stage / kVersion, versionList);
    WriteFileAtomically(stage / kJournal, JournalText(files));  // the commit point
    Version::UpdateStage::Reach("commit-journal");
    Apply(dataPath);
}

bool UpdateCommit::IsTemporaryName(std::string_view name, long* pid) {
    // ".NAME.tmp-PID-N"
    if (name.size() < 2 || name[0] != '.') return false;
    // Searches from the end, so NAME may itself hold the marker. In ".a.lua.tmp-123-4" the marker
    // is at 6, the rest is "123-4", the dash is at 3 and the pid is 123. A marker before position
    // 2 would leave NAME empty.
    const std::size_t tmp = name.rfind(".tmp-");
    if (tmp == std::string_view::npos || tmp < 2) return false;
    const std::string_view rest = name.substr(tmp + 5);
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return false;
    auto digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) return false;
    // A number too large for long leaves *pid as the caller set it; Recover sets 0, which is not
    // its own process id.
    if (pid) std::from_chars(rest.data(), rest.data() + dash, *pid);
    return true;
}

// Finishes or drops an interrupted update first, then sweeps temporary files from both folders. A
// failure to finish is logged and not thrown, and the stage keeps its journal for the next attempt
// if that was not yet removed.
void UpdateCommit::Recover(const std::string& dataPath, const std::string& zipPath) {
    if (!dataPath.empty()) {
        const fs::path stage = Stage(dataPath);
        std::error_code ec;
        try {
            if (fs::exists(stage / kJournal, ec)) {
                LOG::Warn("UpdateCommit: finishing the update that {0} records",
                          (stage / kJournal).string());
                Apply(dataPath);
            } else if (fs::exists(stage, ec)) {
                LOG::Warn("UpdateCommit: dropping the unfinished update in {0}", stage.string());
                fs::remove_all(stage, ec);
            }
        } catch (const std::exception& e) {
            LOG::Error("UpdateCommit: the update recorded in {0} could not be finished: {1}",
                       stage.string(), e.what());
        }
    }
    const long self = long(::getpid());
    std::size_t swept = 0;
    for (const std::string& root : {dataPath, zipPath}) {
        std::error_code ec;
        if (root.empty() || !fs::is_directory(root, ec)) continue;
        // The error code form ends the sweep of this folder on an iteration error instead of
        // throwing.
        for (auto it = fs::recursive_directory_iterator(root, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            long pid = 0;
            std::error_code fec;
            if (!it->is_regular_file(fec) || it->is_symlink(fec)) continue;
            // Files with this process's own id may still be in the middle of a write, so they
            // stay.
            if (!IsTemporaryName(it->path().filename().string(), &pid) || pid == self) continue;
            if (fs::remove(it->path(), fec)) ++swept;
        }
    }
    if (swept) LOG::Log("UpdateCommit: removed {0} temporary files left by earlier runs", swept);
}

}  // namespace reef
