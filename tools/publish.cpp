/*
 * Turns a folder of zip packages into a tree that clients download: single packages, one merged
 * file, a binary list of records, an optional signature and a version number. Publish first
 * gathers and checks the packages, module bits, base tree, version number and signing key. Then it
 * fills a Staging folder, reading each package once to feed its copy, the merged file and its MD5
 * together. Renames bring the result into place, with the number file last in a flat tree and the
 * current link last in a versioned one. If an exception ends the work, Staging deletes what is
 * left of its folder.
 */
#include "tools/publish.h"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <set>

#include "engine/base/error.h"
#include "engine/io/atomic_file.h"
#include "engine/io/regular_file.h"
#include "install/zip_helper.h"
#include "tools/publish_packages.h"
#include "update/version_list.h"

namespace reef {

namespace fs = std::filesystem;

namespace {

// Packages are copied through one buffer of this size (1 MiB), so memory use does not grow with
// the size of a package.
constexpr std::size_t kCopyBlock = 1 << 20;

using publish::CheckOverlaps;
using publish::CheckZip;
using publish::Fd;
using publish::Package;
using publish::Quote;
using publish::ReadSome;
using publish::ScanPackages;

// An incremental MD5, so that a package can be hashed block by block while it is copied. One
// object serves one package: Update for each block, then Hex once.
class Md5Stream {
public:
    Md5Stream() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) != 1)
            throw Error("MD5 is not available");
    }
    void Update(const char* data, std::size_t size) { EVP_DigestUpdate(ctx_.get(), data, size); }
    // Finalises the context, so it must be the last call on the object.
    std::string Hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx_.get(), digest, &length);
        static const char* digits = "0123456789abcdef";
        std::string out;
        // The high half of a byte comes first: 0xA5 gives "a5". The 16 bytes of an MD5 become 32
        // lower-case digits.
        for (unsigned i = 0; i < length; ++i) {
            out += digits[digest[i] >> 4];
            out += digits[digest[i] & 15];
        }
        return out;
    }

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx_;
};

using PKey = std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)>;

// The key is returned with its own deleter and depends on neither the file text nor the BIO, which
// both end here.
PKey ReadSigningKey(const fs::path& file) {
    const std::string pem = ReadRegularFile(file);
    // The BIO reads straight from `pem` without copying it, so `pem` must be declared before it
    // and outlive it.
    std::unique_ptr<BIO, int (*)(BIO*)> bio(BIO_new_mem_buf(pem.data(), int(pem.size())), BIO_free);
    PKey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr,
             EVP_PKEY_free);
    // A failed parse leaves entries in OpenSSL's per-thread error queue. They are dropped here so
    // that a later OpenSSL call is not blamed for them.
    ERR_clear_error();
    if (!key) throw Error("--sign " + Quote(file) + " is not a PEM private key");
    // Other key types parse just as well from PEM, and Sign counts on the 64-byte signature of
    // Ed25519.
    if (EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        throw Error("--sign " + Quote(file) + " is not an Ed25519 key");
    return key;
}

// Signs the whole message in one call. Ed25519 does its own hashing, which is why the digest
// argument of EVP_DigestSignInit is null.
std::string Sign(EVP_PKEY* key, std::string_view data) {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::string sig(64, '\0');
    // Goes in as the room in `sig` and comes back as the bytes written.
    std::size_t length = sig.size();
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1 ||
        length != 64) {
        ERR_clear_error();
        throw Error("Ed25519 signing failed");
    }
    return sig;
}

// Decides which folder names count as versions. At most 18 digits are accepted; the largest int64
// has 19, so WholeNumber cannot overflow on a name that passed here.
bool AllDigits(const std::string& s) {
    return !s.empty() && s.size() < 19 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string TrimmedCopy(std::string_view s) {
    // Drops a UTF-8 byte order mark, which some editors put at the start of a text file; it would
    // otherwise become part of the first word or number.
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// Accepts the text only when all of it is one number: "12" gives 12, while "", "12a", " 12", "-1"
// and a value beyond int64 give nullopt. A "0x" prefix is not understood even with base 16, so
// callers strip it.
std::optional<std::int64_t> WholeNumber(std::string_view s, int base = 10) {
    std::int64_t n = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n, base);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || n < 0) return std::nullopt;
    return n;
}

// What a new publish takes over from the previous tree: module bits and check values by package
// name, and the number to count on from.
struct Base {
    std::map<std::string, FileEntity> records;
    std::string numText;              // empty when the tree has no number file
    std::optional<std::int64_t> num;  // when that text is a whole number
};

// The version list is required and must parse; the number file may be missing, in which case
// ChooseVersionNum insists on an explicit number. Errors are rethrown with "base tree" in front so
// that they are not taken for faults in the packages.
Base ReadBase(const fs::path& dir) {
    if (!fs::is_directory(dir)) throw Error("base tree " + Quote(dir) + " is not a folder");
    Base base;
    const fs::path list = dir / kPublishVersionList;
    std::string bytes;
    try {
        bytes = ReadRegularFile(list);
    } catch (const Error& e) {
        throw Error(std::string("base tree: ") + e.what());
    }
    try {
        // If a list repeats a file name, the later record replaces the earlier one.
        for (auto& r : ReadVersionList(bytes)) base.records[r.fileName] = r;
    } catch (const Error& e) {
        throw Error("base tree: " + Quote(list) + " is not a version list: " + e.what());
    }
    const fs::path num = dir / kPublishVersionNum;
    if (fs::exists(num)) {
        base.numText = TrimmedCopy(ReadRegularFile(num));
        // Text that is no whole number is not an error yet: it matters only if the next number has
        // to be derived from it.
        base.num = WholeNumber(base.numText);
    }
    return base;
}

// With a base at 7, no request gives 8, a request for 9 gives 9, and a request for 7 or less
// throws. Without a base the request is used as it is, or 1.
std::int64_t ChooseVersionNum(const PublishOptions& options, const Base* base) {
    if (!base) return options.versionNum.value_or(1);
    if (options.versionNum) {
        const std::int64_t n = *options.versionNum;
        if (base->num && n <= *base->num)
            throw Error("--version-num " + std::to_string(n) +
                        " must be greater than the base tree's " + std::to_string(*base->num) +
                        ": clients that hold a number reuse the list they fetched for it");
        if (!base->num && std::to_string(n) == base->numText)
            throw Error("--version-num " + std::to_string(n) + " is the base tree's number");
        return n;
    }
    // From here on the number must come from the base, so a missing, unreadable or already maximal
    // one is an error that asks for --version-num.
    if (base->numText.empty())
        throw Error("base tree " + Quote(*options.baseDir) + " has no " + kPublishVersionNum +
                    "; give --version-num");
    if (!base->num)
        throw Error("base tree's " + std::string(kPublishVersionNum) + " holds '" + base->numText +
                    "', not a whole number; give --version-num");
    if (*base->num == std::numeric_limits<std::int64_t>::max())
        throw Error("base tree's version number cannot grow further; give --version-num");
    return *base->num + 1;
}

// The staging folder inside the tree, removed with what it holds unless everything moved out.
class Staging {
public:
    // The folder sits inside outDir so that the later renames stay within one directory tree.
    // Process id and counter keep simultaneous publishes apart, and the leading dot keeps the name
    // from passing AllDigits, so Prune does not take it for a version.
    explicit Staging(const fs::path& outDir) {
        static std::atomic<unsigned> counter{0};
        path_ =
            outDir / (".publish-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::error_code ec;
        // create_directory returns false without setting `ec` when the folder is already there.
        // That is refused too, as its contents would belong to someone else.
        if (!fs::create_directory(path_, ec))
            throw Error("cannot create " + Quote(path_) + ": " + (ec ? ec.message() : "it exists"));
    }
    // Uses the error_code overload because a destructor may run while an exception is on its way.
    // After a versioned publish the folder has been renamed, so there is nothing left at this path
    // to remove.
    ~Staging() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Removes the oldest version folders until `keep` remain, never the current one.
std::vector<std::int64_t> Prune(const fs::path& outDir, std::size_t keep, std::int64_t current) {
    std::vector<std::int64_t> versions;
    std::error_code ec;
    for (auto it = fs::directory_iterator(outDir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // is_directory follows links, so the separate symlink test is what keeps a link with a
        // numeric name from being counted.
        if (AllDigits(name) && it->is_directory() && !it->is_symlink())
            if (auto n = WholeNumber(name)) versions.push_back(*n);
    }
    // Newest first, so the indexes from `keep` on are the candidates: for 9, 8, 7, 6 and a keep of
    // 2, folders 7 and 6 go.
    std::sort(versions.begin(), versions.end(), std::greater<>());
    std::vector<std::int64_t> removed;
    for (std::size_t i = keep; i < versions.size(); ++i) {
        // The current version can be among the older ones when its number was given by hand. It is
        // then kept in addition: 9, 8, 5 with a keep of 2 and 5 as current removes nothing.
        if (versions[i] == current) continue;
        fs::remove_all(outDir / std::to_string(versions[i]), ec);
        if (ec)
            throw Error("cannot remove " + Quote(outDir / std::to_string(versions[i])) + ": " +
                        ec.message());
        removed.push_back(versions[i]);
    }
    return removed;
}

}  // namespace

// Takes one line at a time off the front of `text`. Lines that are skipped still count in
// `lineNo`, so messages match what an editor shows.
std::map<std::string, std::int32_t> ParseModules(std::string_view text) {
    std::map<std::string, std::int32_t> modules;
    std::size_t lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        const std::size_t eol = text.find('\n');
        std::string line = TrimmedCopy(text.substr(0, eol));
        // The last line may lack a line end; then the rest is consumed, which ends the loop.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty() || line[0] == '#') continue;
        const std::string where = "modules file line " + std::to_string(lineNo);
        // The name ends at the first blank, so a name with a space in it cannot be listed. The
        // line is already trimmed, so something does follow the gap.
        const std::size_t gap = line.find_first_of(" \t");
        if (gap == std::string::npos)
            throw Error(where + ": wants \"<package name> <module bits>\", not '" + line + "'");
        const std::string name = line.substr(0, gap);
        const std::string value = TrimmedCopy(line.substr(gap));
        std::optional<std::int64_t> bits;
        // "0x10" is passed on as "10" in base 16 and gives 16. A bare "0x" is too short for this
        // branch and fails as a decimal number.
        if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X'))
            bits = WholeNumber(std::string_view(value).substr(2), 16);
        else
            bits = WholeNumber(value);
        if (!bits || *bits > std::numeric_limits<std::int32_t>::max())
            throw Error(where + ": the module bits of '" + name +
                        "' must be a whole number from 0 to 2147483647, not '" + value + "'");
        // emplace leaves an existing entry alone and reports it, which turns a repeated name into
        // an error instead of a silent choice.
        if (!modules.emplace(name, std::int32_t(*bits)).second)
            throw Error(where + ": '" + name + "' is listed twice");
    }
    return modules;
}

// Reads the link text itself instead of following it: it must be a bare number such as "12" that
// names a folder in outDir. A missing link, a plain file or folder in its place, or a link to
// something absent all give nullopt.
std::optional<std::int64_t> CurrentPublishedVersion(const fs::path& outDir) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(outDir / kPublishCurrent, ec);
    if (ec) return std::nullopt;
    const std::string name = target.string();
    if (!AllDigits(name) || !fs::is_directory(outDir / name, ec)) return std::nullopt;
    return WholeNumber(name);
}

std::string SignEd25519(const fs::path& keyFile, std::string_view data) {
    // The temporary key lives until the end of the full expression, so the raw pointer stays valid
    // throughout Sign.
    return Sign(ReadSigningKey(keyFile).get(), data);
}

PublishResult Publish(const PublishOptions& options) {
    const auto say = [&](const std::string& line) {
        if (options.progress) options.progress(line);
    };
    const bool versioned = options.layout == PublishLayout::Versioned;
    // A keep of 0 is refused because the version just published is itself one of those kept.
    if (options.keep && (!versioned || *options.keep == 0))
        throw Error("--keep wants a versioned output and at least 1");

    // Everything is checked before the first byte is written.
    const std::vector<Package> packages = ScanPackages(options.packagesDir);
    std::set<std::string> names;
    for (auto& p : packages) names.insert(p.name);

    std::map<std::string, std::int32_t> modules;
    if (options.modulesFile) {
        try {
            modules = ParseModules(ReadRegularFile(*options.modulesFile));
        } catch (const Error& e) {
            throw Error(Quote(*options.modulesFile) + ": " + e.what());
        }
        // A name that matches no package is most likely a typing error, which would otherwise
        // leave the intended package with the wrong module bits.
        for (auto& [name, bits] : modules)
            if (!names.count(name))
                throw Error(Quote(*options.modulesFile) + " names '" + name +
                            "', which is not a package in " + Quote(options.packagesDir));
    }

    // An explicit base wins. Otherwise a versioned output continues from its current version,
    // while a flat one gets no base unless it is given.
    std::optional<fs::path> baseDir = options.baseDir;
    if (!baseDir && versioned) {
        std::error_code ec;
        if (auto current = CurrentPublishedVersion(options.outDir))
            baseDir = options.outDir / std::to_string(*current);
        else if (fs::is_regular_file(options.outDir / kPublishVersionList, ec))
            baseDir = options.outDir;  // a flat tree turning versioned: its numbers go on
    }
    std::optional<Base> base;
    if (baseDir) base = ReadBase(*baseDir);
    PublishOptions chosen = options;
    // ChooseVersionNum names the base folder in one of its messages by dereferencing baseDir, so a
    // base found by default has to be in the options it receives.
    chosen.baseDir = baseDir;
    const std::int64_t versionNum = ChooseVersionNum(chosen, base ? &*base : nullptr);
    const fs::path tree = versioned ? options.outDir / std::to_string(versionNum) : options.outDir;
    // symlink_status does not follow links, so even a dangling link with this number counts as
    // taken.
    if (versioned && fs::exists(fs::symlink_status(tree)))
        throw Error("version " + std::to_string(versionNum) + " is already published in " +
                    Quote(tree) + "; a published version never changes");

    // The key is loaded now, long before it is used, so that a bad key file stops the work before
    // anything is written.
    std::optional<PKey> signingKey;
    if (options.signKey) signingKey.emplace(ReadSigningKey(*options.signKey));

    std::uint64_t total = 0;
    for (auto& p : packages) total += p.size;
    // A total of exactly 2^32 bytes still fits by default: the last inclusive endPos is then
    // 4294967295, the largest 32-bit value.
    if (total > options.maxMergedBytes)
        throw Error("the packages hold " + std::to_string(total) + " bytes; the merged file " +
                    "can hold at most " + std::to_string(options.maxMergedBytes) +
                    " (startPos and endPos are 32-bit)");

    {
        std::error_code ec;
        const auto status = fs::status(options.outDir, ec);
        // A missing output folder is fine, as it is created further down.
        if (fs::exists(status) && !fs::is_directory(status))
            throw Error("output " + Quote(options.outDir) + " is not a folder");
    }
    // The order matters for a flat output, whose files are moved in this sequence: packages,
    // merged file, list, signature, and the number last.
    std::vector<std::string> targets(names.begin(), names.end());
    targets.insert(targets.end(), {kPublishMergedFile, kPublishVersionList});
    if (signingKey) targets.push_back(kPublishSignature);
    targets.push_back(kPublishVersionNum);
    if (!versioned)
        for (auto& t : targets) {
            std::error_code ec;
            // Renaming a file onto a folder fails, so this is found out now and not halfway
            // through the moves.
            if (fs::is_directory(fs::symlink_status(options.outDir / t, ec)))
                throw Error("output " + Quote(options.outDir / t) + " is a folder");
        }

    say("checking " + std::to_string(packages.size()) + " packages in " +
        options.packagesDir.string());
    // `order` and `contents` run in parallel: entry i of both belongs to the same package, as
    // CheckOverlaps expects.
    std::vector<std::string> order;
    std::vector<ZipHelper::Contents> contents;
    for (auto& p : packages) {
        order.push_back(p.name);
        contents.push_back(CheckZip(p.source, p.name));
    }
    PublishResult result;
    result.overlaps = CheckOverlaps(order, contents, options.allowOverlap);
    for (auto& o : result.overlaps)
        say("warning: two packages hold " + o + "; which one a client keeps is not defined");

    std::error_code ec;
    fs::create_directories(options.outDir, ec);
    if (ec) throw Error("cannot create " + Quote(options.outDir) + ": " + ec.message());
    Staging staging(options.outDir);

    result.versionNum = versionNum;
    result.tree = tree;
    {
        AtomicFile merged(staging.path() / kPublishMergedFile);
        std::vector<char> buf(kCopyBlock);
        std::size_t index = 0;
        for (auto& p : packages) {
            ++index;
            Fd in(OpenRegularFile(p.source));
            AtomicFile copy(staging.path() / p.name);
            Md5Stream md5;
            std::uint64_t copied = 0;
            // The same block goes to the hash, the single copy and the merged file, so the three
            // agree even if the source is being modified.
            for (;;) {
                const std::size_t n = ReadSome(in.get(), buf.data(), buf.size(), p.source);
                if (n == 0) break;
                md5.Update(buf.data(), n);
                copy.Write(buf.data(), n);
                merged.Write(buf.data(), n);
                copied += n;
            }
            // The size limit and the byte ranges rest on the size seen by ScanPackages. A
            // different length here would shift the ranges of all later packages.
            if (copied != p.size)
                throw Error("package '" + p.name + "' changed while it was published");
            copy.Commit();

            FileEntity r;
            r.fileName = p.name;
            r.md5 = md5.Hex();
            r.size = std::int64_t(p.size);
            // Packages of 100 and 50 bytes get the ranges 0-99 and 100-149. The end is inclusive,
            // so it would wrap for an empty package; CheckZip has already refused anything shorter
            // than 4 bytes.
            r.startPos = std::uint32_t(result.mergedBytes);
            r.endPos = std::uint32_t(result.mergedBytes + p.size - 1);
            result.mergedBytes += p.size;
            r.check = r.md5;
            const FileEntity* old = nullptr;
            if (base)
                if (auto it = base->records.find(p.name); it != base->records.end())
                    old = &it->second;
            // Bits from the modules file win over those of the base tree; with neither, the record
            // keeps its default.
            if (auto m = modules.find(p.name); m != modules.end())
                r.module = m->second;
            else if (old)
                r.module = old->module;
            const char* state = "new";
            // The base's check is carried over rather than recomputed, so a client comparing it
            // sees no change even if that value is not the MD5. Size is compared as well as MD5.
            if (old && old->md5 == r.md5 && old->size == r.size) {
                r.check = old->check;
                state = "unchanged";
                ++result.unchanged;
            } else if (old) {
                state = "changed";
                ++result.changed;
            } else {
                ++result.added;
            }
            say("[" + std::to_string(index) + "/" + std::to_string(packages.size()) + "] " +
                p.name + "  " + std::to_string(p.size) + " bytes  bytes " +
                std::to_string(r.startPos) + "-" + std::to_string(r.endPos) + "  module " +
                std::to_string(r.module) + "  md5 " + r.md5 + "  " + state);
            result.records.push_back(std::move(r));
        }
        merged.Commit();
    }
    // The list is built once in memory, so the signature covers exactly the bytes that are
    // written.
    const std::string list = WriteVersionList(result.records);
    WriteFileAtomically(staging.path() / kPublishVersionList, list);
    if (signingKey)
        WriteFileAtomically(staging.path() / kPublishSignature, Sign(signingKey->get(), list));
    WriteFileAtomically(staging.path() / kPublishVersionNum, std::to_string(versionNum));

    if (versioned) {
        // One rename moves the whole version into place; then the pointer turns to it.
        SyncFolder(staging.path());
        if (::rename(staging.path().c_str(), tree.c_str()) != 0)
            throw Error("cannot move the tree to " + Quote(tree) + ": " + std::strerror(errno));
        // Flushes the new folder's entry before the link is turned, so that the link should not
        // outlast its target in a crash.
        SyncFolder(options.outDir);
        // The link is made under a temporary name next to the staging folder, whose own path has
        // just been renamed away. Renaming it over the old link replaces that in one step, so a
        // reader finds either the old version or the new one.
        const fs::path link = staging.path().string() + ".current";
        fs::remove(link, ec);
        // The target is the bare number, resolved relative to outDir, so the whole output can be
        // moved or mounted elsewhere. CurrentPublishedVersion relies on this form too.
        fs::create_symlink(std::to_string(versionNum), link, ec);
        if (ec || ::rename(link.c_str(), (options.outDir / kPublishCurrent).c_str()) != 0) {
            // The reason is saved first, because the clean-up below overwrites `ec` and may change
            // errno.
            const std::string why = ec ? ec.message() : std::strerror(errno);
            fs::remove(link, ec);
            throw Error("version " + std::to_string(versionNum) + " is in " + Quote(tree) +
                        " but " + Quote(options.outDir / kPublishCurrent) +
                        " cannot point at it: " + why);
        }
        SyncFolder(options.outDir);
        // Old folders go only after the link has left them and that change has been synced.
        if (options.keep) result.removed = Prune(options.outDir, *options.keep, versionNum);
    } else {
        // A signature left from an earlier publish would not match the new list.
        if (!signingKey) fs::remove(options.outDir / kPublishSignature, ec);
        // The number last: a client that sees it finds the list and the bytes it names in place.
        for (auto& t : targets)
            if (::rename((staging.path() / t).c_str(), (options.outDir / t).c_str()) != 0)
                throw Error("cannot move '" + t + "' into " + Quote(options.outDir) + ": " +
                            std::strerror(errno) + "; the tree there is incomplete, publish again");
        SyncFolder(options.outDir);
    }

    say("published " + std::to_string(packages.size()) + " packages (" +
        std::to_string(result.mergedBytes) + " bytes) as version " + std::to_string(versionNum) +
        " into " + tree.string() +
        (base ? ": " + std::to_string(result.added) + " new, " + std::to_string(result.changed) +
                    " changed, " + std::to_string(result.unchanged) + " unchanged"
              : std::string()) +
        (signingKey ? ", signed" : ""));
    for (auto n : result.removed)
        say("removed version " + std::to_string(n) + " (--keep " + std::to_string(*options.keep) +
            ")");
    return result;
}

// File names and record rules are spelled out here as plain text, so a change to the constants in
// tools/publish.h or to how Publish fills a record has to be repeated here.
const char* PublishTreeText() {
    return "The tree (a version folder, or OUT_DIR with --flat; a plain static folder):\n"
           "  version_num.txt      the version number as decimal text, no line end. Clients\n"
           "                       fetch it first (with a \"?t=...\" query to defeat caches) and\n"
           "                       fetch the list again only when it differs from theirs.\n"
           "  version.txt          the version list (binary, little-endian): a 32-bit record\n"
           "                       count, then per package fileName, md5, size (int64), check,\n"
           "                       module (int32), startPos, endPos (uint32); strings are a\n"
           "                       7-bit variable-length byte count and UTF-8 bytes.\n"
           "  res_bundle_data.dat  every package, concatenated in name order; a package is the\n"
           "                       bytes startPos to endPos of it, both inclusive. Clients read\n"
           "                       it only with Range requests (bytes=a-b), so the server must\n"
           "                       answer them with 206 and the requested bytes.\n"
           "  <name>.zip           each package on its own, for single-package downloads.\n"
           "  version.txt.sig      with --sign: the Ed25519 signature of version.txt.\n"
           "\n"
           "Records, one per package, in name order:\n"
           "  md5     the package file's MD5, 32 lower-case hex digits.\n"
           "  check   the change marker clients compare: the package's MD5, or with --base the\n"
           "          base tree's check when the package's MD5 and size are unchanged there.\n"
           "          It changes exactly when the package's bytes change.\n"
           "  module  the module bits from --modules, else the base tree's, else 0 (base\n"
           "          content, updated at start-up).\n"
           "\n"
           "Serving: any static server, CDN or object store that honours single byte ranges\n"
           "works, e.g. nginx (ranges are on by default for static files):\n"
           "    location /hotres/ { alias /srv/reef/tree/current/; }\n"
           "with the version answer's hot-resource address at /hotres (it follows the link to\n"
           "the current version), or better at /hotres/<N> per published version, so that\n"
           "every file below it can be cached for ever. Through 'current' let version_num.txt\n"
           "and version.txt be revalidated (no long cache lifetimes).\n";
}

}  // namespace reef
