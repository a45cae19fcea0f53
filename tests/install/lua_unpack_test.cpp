/*
 * Checks what Lua scripts can do with zip unpacking: call the helper directly, and read or stop
 * the verify and unpack tasks that C++ creates. The test runs the tasks to their end from C++,
 * pushes the shared pointers as globals and evaluates expressions on them. Script and test thus
 * look at the same task objects, and a flag set in Lua is visible in C++.
 */
#include "install/lua_unpack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "binding/state.h"
#include "install/decompress_task.h"
#include "install/verify_compress_files_task.h"
#include "lua/class.h"
#include "tests/install/unpack_fixture.h"
#include "tests/support/lua_run.h"

namespace reef {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

class LuaUnpackTest : public test::UnpackTest {
protected:
    void SetUp() override {
        UnpackTest::SetUp();
        BindUnpack(state.L());
        // The records the tasks hand out (bound in full with the version lists).
        lua::Class<FileEntity>(state.L(), "FileEntity").Field("fileName", &FileEntity::fileName);
    }
    template <class T>
    void SetGlobal(const char* name, const T& value) {
        // Pushes one value and lua_setglobal pops it, so the Lua stack is level afterwards.
        lua::Push(state.L(), value);
        lua_setglobal(state.L(), name);
    }
    lua::State state;
};

TEST_F(LuaUnpackTest, ScriptsUnpackZipsAndReadTheTasks) {
    test::WriteZip(tmp / "a.zip", {{"sub/a", "A"}});
    SetGlobal("zip", (tmp / "a.zip").string());
    SetGlobal("out", (tmp / "data").string());
    state.DoString("ZipHelper.Decompression(zip, out)", "=test");
    EXPECT_EQ(test::ReadFile(tmp / "data/sub/a"), "A");
    // A failure in the helper reaches the script as a Lua error whose text names the zip.
    EXPECT_THAT(test::ScriptErrorOf(state, "ZipHelper.Decompression(out .. '/none.zip', out)"),
                AllOf(HasSubstr("cannot unpack"), HasSubstr("none.zip' does not exist")));

    auto verify = std::make_shared<VerifyCompressFilesTask>(std::vector<FileEntity>{
        Package(tmp / "a.zip", tmp / "data"), Package(tmp / "missing.zip", tmp / "data")});
    // Built from the verify task's list before either has run, so it gets both packages, the
    // missing one included, and later reports that one in its error.
    auto unpack = std::make_shared<DecompressTask>(verify->updateFiles);
    RunToEnd(*verify);
    RunToEnd(*unpack);
    SetGlobal("verify", verify);
    SetGlobal("unpack", unpack);
    EXPECT_EQ(state.Eval<int>("return VerifyCompressFilesTask.DefaultFilesCount"), 5);
    // The verdict is false while finish is true: finish says only that the task ran through. The
    // failed list is indexed from one, so its first entry is missing.zip.
    EXPECT_EQ(state.Eval<std::string>(
                  "return tostring(verify.verify) .. ' ' .. tostring(verify.finish) .. ' ' .. "
                  "#verify.updateFiles .. ' ' .. verify.failedList[1].fileName"),
              "false true 2 missing.zip");
    EXPECT_THAT(state.Eval<std::string>("return unpack.error"), HasSubstr("missing.zip"));
    EXPECT_TRUE(state.Eval<bool>("return unpack.finish"));

    // The stop flag is the part of a task that scripts may write. The verdict is read-only, and
    // assigning to it raises an error that names the field.
    state.DoString("verify.isStop = true; unpack.isStop = true", "=test");
    EXPECT_TRUE(verify->isStop);
    EXPECT_TRUE(unpack->isStop);
    EXPECT_THAT(test::ScriptErrorOf(state, "verify.verify = true"), HasSubstr("verify"));
    EXPECT_TRUE(state.Eval<bool>("return DecompressTask.New == nil"));

    auto fine = std::make_shared<DecompressTask>(std::vector<FileEntity>{});
    RunToEnd(*fine);
    SetGlobal("fine", fine);
    // An error without a value arrives in Lua as nil, so scripts can test it directly.
    EXPECT_TRUE(state.Eval<bool>("return fine.error == nil"));
}

}  // namespace
}  // namespace reef
