// The version check: asks the update server which application version and resource set are
// current, then offers a new application package, brings the resources up to date, or reports
// that nothing is to be done.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "binding/script_ref.h"
#include "engine/core/routine.h"

namespace reef {
class Component;
class GetUpdateFilesTask;
}  // namespace reef

namespace reef::Version {

struct Decision;

// The user-visible texts, in the current language.
enum class Text {
    CheckFailed,
    NewVersion,  // "{0}": the size in MiB
    VersionTitle,
    UpdateButton,
    CancelButton,
    SkipButton,
    ApkDownloadFailed,
    MobileData,  // "{0}": the size in MiB
    ResDownloadFailed,
    VerifyFailed,
    UnpackFailed,
};
std::string GetText(Text text);
// The text with "{0}" replaced by the size in MiB (one decimal, at least 0.1).
std::string SizeText(Text text, std::int64_t bytes);
// "{0}M/{1}M" of a package download, and its fraction clamped to 0..1.
std::string ProgressText(std::int64_t downloaded, std::int64_t length);
float ProgressFraction(std::int64_t downloaded, std::int64_t length);
// 100-nanosecond units since 0001-01-01, local time.
std::int64_t TicksNow();

class CheckGameVersion : public std::enable_shared_from_this<CheckGameVersion> {
public:
    static std::shared_ptr<CheckGameVersion> Create() {
        return std::make_shared<CheckGameVersion>();
    }

    // Completion: (resources updated, succeeded); then OnCompleteCB with the same flags.
    std::function<void(bool isHotres, bool isSucces)> OnComplete;
    ScriptFunction OnCompleteCB;
    // Called when a resource download is about to begin.
    ScriptFunction OnStartHotres;
    // Seconds, handed to the file-list task.
    std::int32_t update_timeout = 20;
    // Seconds without a byte before a package download counts as failed (a setting; tests
    // make it small).
    static inline int apkStallTimeout = 20;

    // Begins with the version request. The checker keeps itself alive until it completes.
    void Start();
    // The resource check (also the target of every retry after a resource failure).
    void CheckHotRes();
    // Downloads a package to the data folder + AppConst.ApkName and installs it.
    static void DownloadApk(const std::string& apkurl);

    // What the running update does, for progress displays (main thread): "check", "download",
    // "verify", "unpack", "install", or empty when no update runs. Changed through SetPhase.
    static inline std::string phase;
    // Called after each change of phase (main thread), so that a display polling once a frame
    // also sees a phase that began and ended within one frame.
    static inline std::function<void()> onPhase;
    static void SetPhase(std::string next);

    // The component the routines run on: AppMain's, else one of the checker's own.
    static Component* Host();

private:
    static Routine RequestVersion(std::shared_ptr<CheckGameVersion> self);
    static Routine CheckHotResRoutine(std::shared_ptr<CheckGameVersion> self);
    static Routine VerifyAndUnpack(std::shared_ptr<CheckGameVersion> self,
                                   std::shared_ptr<GetUpdateFilesTask> task);
    void Decided(const Decision& decision);
    void StartHotres(const std::shared_ptr<GetUpdateFilesTask>& task);
    void Download(const std::shared_ptr<GetUpdateFilesTask>& task);
    // Shows a failure dialog whose confirm runs the resource check again (analytics event 3).
    void RetryDialog(Text text);
    void Complete(bool isHotres, bool isSucces);
};

}  // namespace reef::Version
