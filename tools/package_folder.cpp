/*
 * Packs a folder into a zip through libarchive. The folder is listed and vetted before any output
 * exists, then each file is streamed through WriteOut into an AtomicFile under a temporary name
 * beside the target. That file is tested with ZipHelper::Check, and only a package that passes is
 * renamed over the target. Trouble at any step is thrown as an Error, and a scope guard removes
 * the temporary file on the way out.
 */
#include "tools/package_folder.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/io/atomic_file.h"
#include "engine/io/regular_file.h"
#include "install/zip_helper.h"

namespace reef {

namespace fs = std::filesystem;

namespace {

// Files pass through a buffer of this size (1 MiB), so a large one is not loaded whole.
constexpr std::size_t kBlock = 1 << 20;

struct Source {
    std::string name;  // relative, '/' separators
    fs::path path;
};

// One bad entry fails the whole listing, so no package is started for a folder that cannot be
// packed. The sort at the end is needed because directory iteration has no defined order.
std::vector<Source> ListFiles(const fs::path& source, const fs::path& zip) {
    std::error_code ec;
    if (!fs::is_directory(source, ec)) throw Error("'" + source.string() + "' is not a folder");
    // The weak form accepts a path whose last parts do not exist yet, as when a package is built
    // for the first time.
    const fs::path zipReal = fs::weakly_canonical(zip, ec);
    std::vector<Source> files;
    for (auto it = fs::recursive_directory_iterator(source, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string name = p.lexically_relative(source).generic_string();
        // Looks at the entry itself; fs::status would follow a link and report its target's type,
        // so links would slip past the next test.
        const auto status = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_symlink(status))
            throw Error("'" + name +
                        "' is a symbolic link; a package holds files and folders only");
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status)) throw Error("'" + name + "' is not a regular file");
        if (fs::equivalent(p, zipReal, ec))
            throw Error("the package '" + zip.string() + "' would hold itself");
        // The comparison may set ec when there is no package yet. That is no listing failure, and
        // left set it would end the loop early.
        ec.clear();
        files.push_back({name, p});
    }
    // The loop stops on an iterator or status error just as it does at the end, so without this
    // test a partial listing would pass for a complete one.
    if (ec) throw Error("cannot list '" + source.string() + "': " + ec.message());
    if (files.empty()) throw Error("'" + source.string() + "' holds no files");
    std::sort(files.begin(), files.end(),
              [](const Source& a, const Source& b) { return a.name < b.name; });
    return files;
}

// libarchive's output, into the atomic file.
la_ssize_t WriteOut(archive*, void* file, const void* data, std::size_t size) {
    // An exception must not travel through libarchive's C frames. The -1 makes the libarchive call
    // fail instead, and `check` then throws on the C++ side.
    try {
        static_cast<AtomicFile*>(file)->Write(data, size);
        return la_ssize_t(size);
    } catch (const Error&) {
        return -1;
    }
}

}  // namespace

PackageFolderResult PackageFolder(const fs::path& source, const fs::path& zip) {
    const std::vector<Source> files = ListFiles(source, zip);
    PackageFolderResult result;
    // Written whole under a hidden name, checked there, then renamed over any old package.
    const fs::path staged =
        zip.parent_path() / ("." + zip.filename().string() + ".pack-" + std::to_string(::getpid()));
    // Declared before `out`, so it runs after `out` is destroyed. Once the rename has succeeded
    // nothing is left under the staged name, and the remove has no effect.
    struct Remove {
        fs::path path;
        ~Remove() {
            std::error_code ec;
            fs::remove(path, ec);
        }
    } removeStaged{staged};
    // A bare file name has no parent path, and there is then no folder to create.
    if (zip.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(zip.parent_path(), ec);
        if (ec) throw Error("cannot create '" + zip.parent_path().string() + "': " + ec.message());
    }
    AtomicFile out(staged);
    // Declared after `out`, so it is freed first: freeing an unfinished archive may still call
    // WriteOut, which needs `out` alive.
    std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
    // Warnings are let through: ARCHIVE_WARN is -20, and just the worse codes below it, such as
    // ARCHIVE_FATAL (-30), throw.
    const auto check = [&](int rc, const std::string& what) {
        if (rc < ARCHIVE_WARN) {
            const char* e = archive_error_string(a.get());
            throw Error("cannot write '" + zip.string() + "' (" + what +
                        "): " + (e ? e : "failed"));
        }
    };
    check(archive_write_set_format_zip(a.get()), "zip format");
    check(archive_write_set_options(a.get(), "zip:hdrcharset=UTF-8"), "options");
    check(archive_write_zip_set_compression_deflate(a.get()), "deflate");
    check(archive_write_set_bytes_in_last_block(a.get(), 1), "no padding");
    check(archive_write_open2(a.get(), &out, nullptr, WriteOut, nullptr, nullptr), "open");
    std::vector<char> buf(kBlock);
    for (const Source& f : files) {
        const int fd = OpenRegularFile(f.path);
        // Lives for one turn of the loop, so the descriptor is closed even when a check or read
        // below throws.
        struct Close {
            int fd;
            ~Close() { ::close(fd); }
        } closer{fd};
        // The entry's header is written before its data and carries this size, so the bytes that
        // follow must match it.
        const std::uint64_t size = fs::file_size(f.path);
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> e(archive_entry_new(),
                                                                   archive_entry_free);
        archive_entry_set_pathname_utf8(e.get(), f.name.c_str());
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_perm(e.get(), 0644);
        archive_entry_set_size(e.get(), la_int64_t(size));
        check(archive_write_header(a.get(), e.get()), f.name);
        std::uint64_t copied = 0;
        for (;;) {
            ssize_t n = ::read(fd, buf.data(), buf.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
                throw Error("cannot read '" + f.path.string() + "': " + std::strerror(errno));
            if (n == 0) break;
            // Returns the number of bytes taken. A short count is a failure too, though it is no
            // error code, so ARCHIVE_FATAL is passed to make `check` throw either way.
            if (archive_write_data(a.get(), buf.data(), std::size_t(n)) != n)
                check(ARCHIVE_FATAL, f.name);
            copied += std::uint64_t(n);
        }
        // A file that shrank, say from 100 bytes to 80, would leave an entry that does not match
        // its header.
        if (copied != size) throw Error("'" + f.name + "' changed while it was packed");
        ++result.files;
        result.bytes += size;
    }
    // Closing writes the zip's central directory through WriteOut, so it has to come before the
    // commit.
    check(archive_write_close(a.get()), "close");
    out.Commit();
    try {
        ZipHelper::Check(staged.string());
    } catch (const Error& e) {
        throw Error("the package would not unpack: " + std::string(e.what()));
    }
    // Both names are in the same folder, so the rename stays on one file system and replaces an
    // old package in a single step.
    if (::rename(staged.c_str(), zip.c_str()) != 0)
        throw Error("cannot name the package '" + zip.string() + "': " + std::strerror(errno));
    SyncFolder(zip.parent_path().empty() ? fs::path(".") : zip.parent_path());
    return result;
}

}  // namespace reef
