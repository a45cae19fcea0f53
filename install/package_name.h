// Package names from version lists: they name files inside the zip and data folders.
#pragma once
#include <string>
#include <string_view>

namespace reef {

// Why the name cannot name a file inside a folder: "the name is empty", "the name is an
// absolute path" ("/..." or a drive "C:..."), "the name holds a NUL byte", "... a backslash",
// "... \"..\"". Empty when it can.
std::string PackageNameProblem(std::string_view name);

// The name as a log can show it: control bytes as \xNN.
std::string PrintableName(std::string_view name);

}  // namespace reef
