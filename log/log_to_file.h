#pragma once
#include <string>
#include <string_view>

namespace reef {

// The log file: <persistent data folder>/Log/output_log.txt, created anew at every start, one
// time-stamped line per message, each line on disk as soon as it is written. Writes from any
// thread are serialised. File errors are reported through the engine's error log and never
// stop the program.
class LogToFile {
public:
    // Full path of the log file once it is open; empty before.
    static inline std::string m_strLogFile;

    // Opens (truncates) the file when bWrite is true and no file is open yet.
    static void InitLogFile(bool bWrite);
    // Appends "yyyy-MM-dd HH:mm:ss: log", or "[logTag]yyyy-MM-dd HH:mm:ss: log" for logTag >= 1.
    static void WriteLogToFile(std::string_view log, int logTag);
    static void WriteLogToFileFlush(std::string_view log, int logTag);
    static void FlushLog();
    // Closes the file; later writes are dropped until the next InitLogFile.
    static void OnDestory();

    static bool IsOpen();
    // Closes the file and forgets the path and the error state (tests).
    static void ResetForTests();
};

}  // namespace reef
