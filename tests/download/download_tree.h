// A merged resource file built in memory, and the frame loop that drives downloads in tests.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "crypto/digest.h"
#include "engine/core/loop.h"
#include "engine/io/web_request.h"
#include "install/file_entity.h"

namespace reef::test {

struct DownloadTree {
    struct Package {
        std::string name;
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        std::string bytes;
        std::string md5;
    };

    std::string file;  // the merged file
    std::vector<Package> packages;

    // Appends `gap` filler bytes, then a package of `size` random bytes.
    DownloadTree& Add(std::string name, std::size_t size, std::size_t gap = 0) {
        static std::mt19937 rng(1234);
        file.append(gap, '#');
        Package p;
        p.name = std::move(name);
        p.start = std::uint32_t(file.size());
        p.bytes.resize(size);
        for (char& c : p.bytes) c = char(rng());
        file += p.bytes;
        p.end = std::uint32_t(file.size() - 1);
        p.md5 = Md5Hex(p.bytes);
        packages.push_back(std::move(p));
        return *this;
    }

    std::string Range(std::size_t first, std::size_t last) const {
        return "bytes=" + std::to_string(packages[first].start) + "-" +
               std::to_string(packages[last].end);
    }

    std::vector<FileEntity> Entities() const {
        std::vector<FileEntity> out;
        for (const auto& p : packages) {
            FileEntity e;
            e.fileName = p.name;
            e.md5 = p.md5;
            e.size = std::int64_t(p.bytes.size());
            e.startPos = p.start;
            e.endPos = p.end;
            out.push_back(e);
        }
        return out;
    }
};

// Steps frames (running `each` first in every one) until `done`; the real-time bound only keeps
// a broken build from hanging.
inline bool RunFrames(const std::function<bool()>& done, const std::function<void()>& each = {},
                      double seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        WebRequest::WaitForEvents(0.01);
        if (each) each();
        Loop::Step(0.02);
    }
    return true;
}

}  // namespace reef::test
