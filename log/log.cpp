/*
 * Connects the engine log to the log file and the error dialog. RegLogHander subscribes two
 * listeners, one handling main-thread messages and one handling those of other threads, and both
 * end in ProcessMessage. That writes the message to the file first and then, for error types with
 * the dialog switched on, passes it to assertDialogHook.
 */
#include "log/log.h"

#include <exception>

#include "engine/base/error.h"
#include "log/log_to_file.h"

namespace reef {

namespace {

// Listener ids; 0 means not subscribed, which lets RegLogHander run again without subscribing
// twice.
int g_mainListener = 0;
int g_anyListener = 0;

void ShowDialog(const std::string& text) {
    if (LOG::assertDialogHook) LOG::assertDialogHook(text);
}

void ProcessMessage(const std::string& message, const std::string& stackTrace, LogType type) {
    try {
        LogToFile::WriteLogToFile(message, 0);
        if (LOG::DialogEnabled() &&
            (type == LogType::Error || type == LogType::Assert || type == LogType::Exception)) {
            ShowDialog(
                FormatComposite("截图给开发：[exception message]:{0}\r\n[stack trace]:{1}\r\n",
                                {message, stackTrace}));
        }
    } catch (...) {
        // No exception may leave the handler, as it runs inside whatever code was logging. The
        // failure is shown if the dialog is on and otherwise dropped; a second failure is
        // swallowed.
        if (!LOG::DialogEnabled()) return;
        try {
            ShowDialog("截图给开发：LogHandlerCallback try...catch error:" +
                       ExceptionText(std::current_exception()));
        } catch (...) {
        }
    }
}

void OnMainThreadMessage(const std::string& message, const std::string& stackTrace, LogType type) {
    ProcessMessage(message, stackTrace, type);
}

// The engine hands main-thread messages to both subscriptions; those belong to the handler
// above. The test is the engine's own, so each message is processed exactly once.
void OnAnyThreadMessage(const std::string& message, const std::string& stackTrace, LogType type) {
    if (MainThread::IsCurrent()) return;
    ProcessMessage(message, stackTrace, type);
}

}  // namespace

void LOG::RegLogHander(bool isSaveLog) {
    m_isSaveLog = isSaveLog;
    mainThreadId = std::this_thread::get_id();
    if (g_mainListener == 0) g_mainListener = Debug::AddMainThreadListener(OnMainThreadMessage);
    if (g_anyListener == 0) g_anyListener = Debug::AddAnyThreadListener(OnAnyThreadMessage);
    // Opened after the listeners are in place, so that a failure to open the file can itself reach
    // the dialog.
    LogToFile::InitLogFile(isSaveLog);
}

bool LOG::IsOnMainThread() {
    return std::this_thread::get_id() == mainThreadId.load();
}

void LOG::FlushLog() {
    LogToFile::FlushLog();
}

void LOG::OnDestory() {
    LogToFile::OnDestory();
}

void LOG::ResetForTests() {
    if (g_mainListener != 0) Debug::RemoveListener(g_mainListener);
    if (g_anyListener != 0) Debug::RemoveListener(g_anyListener);
    g_mainListener = g_anyListener = 0;
    LogToFile::ResetForTests();
    m_isSaveLog = true;
    mainThreadId = std::thread::id();
    assertDialogHook = nullptr;
}

}  // namespace reef
