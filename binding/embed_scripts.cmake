# Writes OUT, a C++ source defining lua::BaseScripts() from the Lua files in FILES (a ;-list),
# each file as a byte array so that no text of a script needs escaping.
set(body "")
set(table "")
set(index 0)
foreach(file ${FILES})
  get_filename_component(name ${file} NAME_WE)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND body "const char kScript${index}[] = {${bytes}};\n")
  string(APPEND table "    {\"${name}\", {kScript${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUT}.new "// Generated from binding/lua/*.lua by binding/embed_scripts.cmake.
#include \"binding/base_scripts.h\"

namespace reef::lua {
namespace {
${body}
const BaseScript kScripts[] = {
${table}};
}  // namespace

std::span<const BaseScript> BaseScripts() {
    return kScripts;
}

}  // namespace reef::lua
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
