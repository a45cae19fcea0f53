/*
 * Forwards registration and reset of the download layer to its parts: two sets of bindings, the
 * single-file download values and the HotResDownloader defaults.
 */
#include "download/register_download.h"

#include "download/hot_res_downloader.h"
#include "download/lua_downloader.h"
#include "download/lua_web_download.h"
#include "download/web_download_files_task.h"

namespace reef {

void RegisterDownload() {
    RegisterWebDownloadBindings();
    RegisterDownloaderBindings();
}

void ResetDownload() {
    ResetWebDownload();
    Download::HotResDownloader::ResetDefaults();
}

}  // namespace reef
