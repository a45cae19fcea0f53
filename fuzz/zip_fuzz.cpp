// The package reader: the check of a zip's entries and names, then the unpack of what it
// accepts, which must succeed the same way and write nothing outside its folder.
#include <cstdint>
#include <filesystem>

#include "engine/base/error.h"
#include "fuzz_support.h"
#include "install/zip_helper.h"

using namespace reef;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string zip = fuzz::WriteInput("package.zip", data, size);
    const fs::path area = fuzz::ScratchDir() / "area";
    const fs::path out = area / "out";
    fs::remove_all(area);
    fs::create_directories(area);

    ZipHelper::Contents contents;
    try {
        contents = ZipHelper::Check(zip);
    } catch (const Error&) {
        // Refused by the check: the unpacker refuses it too, before or after some entries.
        try {
            ZipHelper::Decompression(zip, out.string());
        } catch (const Error&) {
        }
        for (const auto& e : fs::directory_iterator(area))
            if (e.path() != out) fuzz::Broken("the unpack wrote outside its folder");
        return 0;
    }
    try {
        ZipHelper::Decompression(zip, out.string());
    } catch (const Error& e) {
        std::fprintf(stderr, "fuzz: %s\n", e.what());
        fuzz::Broken("the unpack refused a package that the check accepted");
    }
    for (const auto& e : fs::directory_iterator(area))
        if (e.path() != out) fuzz::Broken("the unpack wrote outside its folder");
    for (const auto& f : contents.files)
        if (!fs::is_regular_file(fs::symlink_status(out / f)))
            fuzz::Broken("a checked file is missing after the unpack");
    return 0;
}
