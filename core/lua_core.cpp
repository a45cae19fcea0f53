#include "core/lua_core.h"

#include "core/app_const.h"
#include "binding/bindings.h"
#include "binding/class.h"

namespace reef {

void BindCore(lua_State* L) {
    lua::Class<AppConst> cls(L, "AppConst");

    // The settings, from the one list that declares them.
#define REEF_APPCONST_BIND(type, name, value) cls.StaticField(#name, &AppConst::name);
    REEF_APPCONST_SETTINGS(REEF_APPCONST_BIND)
#undef REEF_APPCONST_BIND
    cls.StaticField("clientIp", &AppConst::clientIp);

    // Constants and derived values: read-only.
#define REEF_APPCONST_CONSTANT(name) cls.StaticProperty(#name, [] { return AppConst::name; });
    REEF_APPCONST_CONSTANT(BundleDataName)
    REEF_APPCONST_CONSTANT(LuaByteMode)
    REEF_APPCONST_CONSTANT(TimerInterval)
    REEF_APPCONST_CONSTANT(binKey)
    REEF_APPCONST_CONSTANT(EncryptExtName)
    REEF_APPCONST_CONSTANT(AppName)
    REEF_APPCONST_CONSTANT(LuaTempDir)
    REEF_APPCONST_CONSTANT(AssetDir)
    REEF_APPCONST_CONSTANT(ZipDirName)
    REEF_APPCONST_CONSTANT(ResRootDir)
    REEF_APPCONST_CONSTANT(HotresVersion)
    REEF_APPCONST_CONSTANT(HotresRemoteVersion)
    REEF_APPCONST_CONSTANT(InitFile)
    REEF_APPCONST_CONSTANT(InitLuaBundle)
    REEF_APPCONST_CONSTANT(LuaBundleFile)
    REEF_APPCONST_CONSTANT(MemoryBundleFile)
    REEF_APPCONST_CONSTANT(HotresVersionNum)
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
