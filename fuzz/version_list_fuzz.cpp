// The version list: the record reader, its writer's round trip, and the parse into records by
// name with their checks.
#include <cstdint>

#include "engine/base/error.h"
#include "fuzz_support.h"
#include "update/update_manager.h"
#include "update/version_list.h"

using namespace reef;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Text(data, size);
    try {
        const auto records = ReadVersionList(bytes);
        const auto again = ReadVersionList(WriteVersionList(records));
        // Compared before the loop, which indexes both lists by the same i. Broken does not
        // return, so again[i] stays in range.
        if (again.size() != records.size()) fuzz::Broken("the written list reads back otherwise");
        for (std::size_t i = 0; i < records.size(); ++i)
            if (again[i].fileName != records[i].fileName || again[i].md5 != records[i].md5 ||
                again[i].size != records[i].size || again[i].startPos != records[i].startPos ||
                again[i].endPos != records[i].endPos)
                fuzz::Broken("a written record reads back otherwise");
    } catch (const Error&) {
    }
    // A separate try, so the parse also gets input that the reader above has refused.
    try {
        const EntityMap map = UpdateManager::ParseVersion(bytes, "http://fuzz.invalid/res");
        std::string md5;
        // Both checks answer with a text that is empty when the rule is kept. A row that
        // ParseVersion let through must pass them again, so one non-empty answer stops the run.
        // md5 is declared outside the loop and handed to StoredAt for each row.
        for (std::size_t row = 0; row < map.size(); ++row)
            if (!UpdateManager::UnsafeNameReason(map.NameAt(row)).empty() ||
                !UpdateManager::RecordProblem(map.StoredAt(row, md5)).empty())
                fuzz::Broken("a parsed record breaks the list's rules");
    } catch (const Error&) {
    }
    return 0;
}
