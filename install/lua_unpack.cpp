/*
 * Describes the zip helper, the verifier and the unpacker to Lua. BindUnpack declares the three
 * classes on the state it is given, and RegisterUnpackBindings puts it on the binding list. The
 * task getters work on live objects whose results worker threads may still be changing.
 */
#include "install/lua_unpack.h"

#include <memory>

#include "install/decompress_task.h"
#include "install/verify_compress_files_task.h"
#include "install/zip_helper.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef {

void BindUnpack(lua_State* L) {
    lua::Class<ZipHelper>(L, "ZipHelper")
        .Static("Decompression", [](const std::string& zip, const std::string& output) {
            ZipHelper::Decompression(zip, output);
        });

    using Verify = VerifyCompressFilesTask;
    lua::Class<Verify>(L, "VerifyCompressFilesTask")
        .Constant("DefaultFilesCount", Verify::DefaultFilesCount)
        .Property("updateFiles", [](const Verify& t) { return t.updateFiles; })
        .Property("finish", [](const Verify& t) { return t.finish.load(); })
        .Property("verify", [](const Verify& t) { return t.verify.load(); })
        .Property("failedList", [](const Verify& t) { return t.FailedListNow(); })
        .Property(
            "isStop", [](const Verify& t) { return t.isStop.load(); },
            [](Verify& t, bool stop) { t.isStop = stop; });

    // finish and isStop are atomics, while error goes through ErrorNow, which copies the text
    // under the task's lock. Setting isStop makes DoTask end at its next step, and packages not
    // yet started return without reporting, so finish can stay false afterwards.
    lua::Class<DecompressTask>(L, "DecompressTask")
        .Property("updateFiles", [](const DecompressTask& t) { return t.updateFiles; })
        .Property("finish", [](const DecompressTask& t) { return t.finish.load(); })
        .Property("error", [](const DecompressTask& t) { return t.ErrorNow(); })
        .Property(
            "isStop", [](const DecompressTask& t) { return t.isStop.load(); },
            [](DecompressTask& t, bool stop) { t.isStop = stop; });
}

void RegisterUnpackBindings() {
    lua::Bindings::Add("unpack", &BindUnpack);
}

}  // namespace reef
