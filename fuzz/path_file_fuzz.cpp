// The path file reader, and the round trip of what it reads through the writer.
#include <cstdint>
#include <span>

#include "engine/core/error.h"
#include "fuzz_support.h"
#include "paths/path_file.h"

using namespace reef;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PathFileContents contents;
    try {
        contents = ReadPathFile(std::span<const std::uint8_t>(data, size));
    } catch (const Error&) {
        return 0;
    }
    const std::string written = EncodePathFile(contents.paths);
    PathFileContents again;
    try {
        again = ReadPathFile(
            std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()));
    } catch (const Error& e) {
        std::fprintf(stderr, "fuzz: %s\n", e.what());
        fuzz::Broken("a written path file does not read back");
    }
    if (again.paths.size() != contents.paths.size())
        fuzz::Broken("a written path file reads back with another record count");
    return 0;
}
