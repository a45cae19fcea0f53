#include "update/register_update.h"

#include "update/hot_res_downloader.h"
#include "update/lua_downloader.h"
#include "update/lua_update.h"

namespace reef {

void RegisterUpdate() {
    RegisterUpdateBindings();
    RegisterDownloaderBindings();
}

void ResetUpdate() {
    Download::HotResDownloader::ResetDefaults();
}

}  // namespace reef
