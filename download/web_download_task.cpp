/*
 * Fetches one package into memory and writes it to its path. The steps run in order: Download
 * checks the name and sends the request, DoTask waits, CheckError turns a bad result into the
 * error fields, ProcessWrite saves the body, and Dispose releases the request. They share
 * m_webRequest and asyncOperation; Fail clears both, so the later steps have nothing to act on.
 */
#include "download/web_download_task.h"

#include "install/package_name.h"

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <typeinfo>

#include "engine/core/debug.h"
#include "engine/io/atomic_file.h"
#include "engine/io/web_request.h"

namespace reef {

namespace {

// Local date and time to the second: changes the address at least once a second.
std::string CacheBreaker() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    // localtime_r fills the caller's struct instead of a static buffer shared between threads.
    localtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &tm);
    return text;
}

// "<type>: <message>" of an exception.
std::string Describe(const std::exception& e) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && name) ? name : typeid(e).name();
    // The demangled name is allocated with malloc and has been copied into out by now; freeing
    // null after a failed demangling does nothing.
    std::free(name);
    return out + ": " + e.what();
}

// The address without scheme, host, query and fragment: the server's address and any token in
// the query stay out of the log.
std::string_view UrlPathOf(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) {
        const std::size_t slash = url.find('/', scheme + 3);
        url = slash == std::string_view::npos ? std::string_view("/") : url.substr(slash);
    }
    return url.substr(0, url.find_first_of("?#"));
}

// GetData returns a reference, so the empty case needs a string that outlives the call.
const std::string kEmpty;

}  // namespace

std::string WebDownloadTask::NameProblem(std::string_view fileName) {
    return PackageNameProblem(fileName);
}

std::size_t WebDownloadTask::BodyLimit(std::int64_t listedSize) {
    // Negative sizes become 0, and the upper bound keeps the doubling below from overflowing.
    const std::int64_t listed = std::clamp<std::int64_t>(listedSize, 0, INT64_MAX / 2);
    // With the default minimum, a listed 10 MiB gives 64 MiB and a listed 100 MiB gives 200 MiB.
    return std::size_t(std::max(2 * listed, minBodyLimit));
}

// Ends the task before any transfer; with the request gone, CheckError returns early and leaves
// this error text in place.
void WebDownloadTask::Fail(std::string text) {
    error = std::move(text);
    Debug::LogError(error);
    m_webRequest.reset();
    asyncOperation.reset();
    isError = true;
    isDone = true;
}

void WebDownloadTask::Download(const FileEntity& entity) {
    url = entity.fileUrl;
    path = entity.filePath;
    fileSize = entity.size;
    fileEntity = entity;
    if (std::string why = NameProblem(entity.fileName); !why.empty()) {
        Fail("WebDownloadTask: refused package name \"" + PrintableName(entity.fileName) +
             "\": " + why);
        return;
    }
    try {
        auto request = WebRequest::Get(url + "?" + CacheBreaker());
        // Computed in 64 bits, so four times a large TIMEOUT cannot overflow before the clamp to
        // int. At the default of 60, a package of exactly 2097152 bytes gets 60 seconds and one
        // byte more gets 240.
        const std::int64_t seconds =
            fileSize > kLargePackage ? std::int64_t(TIMEOUT) * 4 : std::int64_t(TIMEOUT);
        request->timeout = int(std::clamp<std::int64_t>(seconds, 0, INT_MAX));
        request->SetDownloadHandler(std::make_shared<DownloadHandlerBuffer>(BodyLimit(fileSize)));
        m_webRequest = request;
        asyncOperation = request->SendWebRequest();
    } catch (const std::exception& e) {
        Fail(std::string("create web request failed. ") + e.what());
    }
}

Routine WebDownloadTask::DoTask() {
    // The local copy keeps the operation alive during the wait even if Dispose resets the member.
    // A missing or finished operation ends the routine without suspending.
    if (auto op = asyncOperation; op && !op->isDone()) co_await op;
}

void WebDownloadTask::CheckError() {
    // Without a request, Fail has already recorded the reason; a request still running has no
    // result to judge yet.
    if (!m_webRequest || !m_webRequest->isDone()) return;
    if (m_webRequest->result() == WebRequestResult::Success) return;
    error = m_webRequest->error();
    isError = true;
    Debug::LogError("WebDownloadTask = " + error + ", url = " + std::string(UrlPathOf(url)));
    isDone = true;
}

void WebDownloadTask::ProcessWrite() {
    namespace fs = std::filesystem;
    // Only a complete body replaces what is stored.
    if (!m_webRequest || m_webRequest->result() != WebRequestResult::Success) {
        Debug::LogError("写入失败2:" + path + ": the download has not succeeded");
        return;
    }
    // A failure to create the folder is only logged, and the write below is still attempted.
    if (!pathExsit) {
        try {
            const fs::path folder = fs::path(path).parent_path();
            if (!folder.empty() && !fs::exists(folder)) {
                fs::create_directories(folder);
                pathExsit = true;
            }
        } catch (const std::exception& e) {
            Debug::LogError("写入失败:" + Describe(e));
        }
    }
    try {
        const std::string& body = GetData();
        WriteFileAtomically(path, body);
        // Reached only when the write did not throw, so downloadSize remains 0 for a package that
        // was not saved.
        downloadSize = std::int64_t(body.size());
    } catch (const std::exception& e) {
        Debug::LogError("写入失败2:" + Describe(e));
    }
}

const std::string& WebDownloadTask::GetData() const {
    return m_webRequest ? m_webRequest->data() : kEmpty;
}

// A reference obtained from GetData must not be used after this, because the request that supplied
// it is released.
void WebDownloadTask::Dispose() {
    if (m_webRequest) m_webRequest->Abort();
    m_webRequest.reset();
    asyncOperation.reset();
}

}  // namespace reef
