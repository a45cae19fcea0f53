#pragma once
#include <optional>
#include <ostream>
#include <string>

#include "tools/path_picture.h"

namespace reef {

// The work of `reef paths build` and `reef paths show`. Both read only plain files (a folder
// or a FIFO is refused at once, saying what it is), write through a temporary file, report on
// `out` and `err` and return the exit status: 0, or 1 when the input is bad or a file cannot be
// written.

// Writes the path file `out` from the readable source `src` (tools/path_source.h). Nothing is
// written when the source has an error, and a failed write keeps what `out` held.
int BuildPathFile(const std::string& src, const std::string& out, std::ostream& log,
                  std::ostream& err);

// Prints the signature and one summary per record of the path file `file`, in file order,
// with the records the game would refuse or ignore; stops at data that ends inside a record.
// With `png`, draws the records read (those with two or more waypoints) into that picture; a
// path that cannot be drawn (a waypoint or curve that is not finite) is refused by name and
// nothing is drawn.
int ShowPathFile(const std::string& file, const std::optional<std::string>& png,
                 const PathPictureOptions& picture, std::ostream& log, std::ostream& err);

}  // namespace reef
