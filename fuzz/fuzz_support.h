// Shared set-up of the fuzz targets: the engine's main thread, a quiet log, and a scratch folder.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/debug.h"

namespace reef::fuzz {

// The input as text.
inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Claims the main thread and keeps the engine log off the console (messages are still
// formatted and delivered to listeners, so the logging paths run); REEF_FUZZ_LOG=1 shows them,
// to see what a seed reaches. Call once.
inline void Quiet() {
    MainThread::Claim();
    const char* show = std::getenv("REEF_FUZZ_LOG");
    Debug::SetEcho(show && *show == '1' ? Debug::Echo::All : Debug::Echo::Off);
}

// A folder of this process's own below $TMPDIR (or /tmp), removed at exit.
inline const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/reef-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        std::filesystem::path made(pattern);
        static struct Remover {
            std::filesystem::path path;
            ~Remover() {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        } remover{made};
        return made;
    }();
    return dir;
}

// Writes the input to `name` in the scratch folder and returns its path.
inline std::string WriteInput(std::string_view name, const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path path = ScratchDir() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out.flush()) std::abort();
    return path.string();
}

// Stops the run: the reader broke a promise of its own (libFuzzer records the input).
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

}  // namespace reef::fuzz
