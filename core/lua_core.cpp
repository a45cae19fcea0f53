/*
 * Publishes the settings record and the download type enum to Lua. The bindings expand the same
 * macro lists that declare the members, so a new list entry reaches scripts without an edit here.
 */
#include "core/lua_core.h"

#include <string>
#include <utility>

#include "core/app_const.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef {

void BindCore(lua_State* L) {
    lua::Class<AppConst> cls(L, "AppConst");

    // The settings, from the one list that declares them; the two the log reads are pushed to
    // it on every write.
#define REEF_APPCONST_BIND(type, name, value) cls.StaticField(#name, &AppConst::name);
    // The list includes Environment and showAssertDialog, so both are registered here as plain
    // fields and again below with setters that reach the log.
    REEF_APPCONST_SETTINGS(REEF_APPCONST_BIND)
#undef REEF_APPCONST_BIND
    cls.StaticProperty(
        "Environment", [] { return AppConst::Environment; },
        [](std::string v) {
            // Store first, then push: PushLogFlags takes no arguments and reads the record.
            AppConst::Environment = std::move(v);
            AppConst::PushLogFlags();
        });
    cls.StaticProperty(
        "showAssertDialog", [] { return AppConst::showAssertDialog; },
        [](bool v) {
            AppConst::showAssertDialog = v;
            AppConst::PushLogFlags();
        });
    // Bound by hand because this optional is declared outside the settings list.
    cls.StaticField("clientIp", &AppConst::clientIp);

    // Constants and derived values: read-only.
#define REEF_APPCONST_CONSTANT(type, name, value) \
    cls.StaticProperty(#name, [] { return AppConst::name; });
    // Only a getter is passed, which is what keeps constants read-only.
    REEF_APPCONST_CONSTANTS(REEF_APPCONST_CONSTANT)
#undef REEF_APPCONST_CONSTANT
    cls.StaticProperty("AppVersion", &AppConst::AppVersion)
        .StaticProperty("FrameworkRoot", &AppConst::FrameworkRoot)
        .Static("IsProd", &AppConst::IsProd);

    lua::Enum<DownloadType>(L, "DownloadType",
                            {{"NewDownload", DownloadType::NewDownload},
                             {"WebDownload", DownloadType::WebDownload},
                             {"HttpClientDownload", DownloadType::HttpClientDownload}});
}

void RegisterCoreBindings() {
    lua::Bindings::Add("core", &BindCore);
}

}  // namespace reef
