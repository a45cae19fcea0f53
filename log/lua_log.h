#pragma once
// Script exposure of the logging facade and the log file.
//   LOG.Log(format, ...), LOG.Warn(format, ...), LOG.Error(format, ...)
//   LOG.Assert(condition, format, ...)      logs an error when condition is false or nil
//       The extra arguments, any number of any type, fill "{0}", "{1}", ... of the composite
//       format (log/composite_format.h) as the host's own arguments do: nil as empty text,
//       booleans "True"/"False", whole numbers as integers ("3", and "{0:D3}" gives "003"),
//       other numbers as doubles ("{0:F2}"), strings as they are, anything else as tostring
//       gives it. Without extra arguments the text is logged unchanged, braces included.
//       Silent when AppConst.Environment is "PROD".
//   LOG.IsOnMainThread(), LOG.FlushLog(), LOG.m_isSaveLog (read and write)
//   LogToFile.InitLogFile(bWrite), LogToFile.WriteLogToFile(text, logTag),
//   LogToFile.WriteLogToFileFlush(text, logTag), LogToFile.FlushLog(), LogToFile.IsOpen(),
//   LogToFile.m_strLogFile (read-only)
//   AssertDialog.AssertMessageBox(text): queue an error text on the on-screen dialog
//   DebugTools.GetFps(), DebugTools.m_fps (read-only), DebugTools.isShowTools (read and write);
//     go:AddComponent(DebugTools) counts and draws
//   GMEasterEgg: go:AddComponent(GMEasterEgg); egg.GM (read-only) once found
#include "lua/lua_api.h"

namespace reef {

void BindLog(lua_State* L);
// Adds BindLog to lua::Bindings as "log".
void RegisterLogBindings();

}  // namespace reef
