// Bundle files: the header skip of both loaders (in place from the file, and read into memory),
// the table of contents, and every asset's bytes and decoder (texture, sprite, audio, JSON).
#include <cstdint>
#include <memory>

#include "core/bundle_header.h"
#include "engine/assets/sprite.h"
#include "engine/base/error.h"
#include "engine/bundle/asset_bundle.h"
#include "fuzz_support.h"

using namespace reef;

namespace {

void Exercise(AssetBundle& bundle) {
    for (const AssetInfo& info : bundle.assets()) {
        if (!bundle.Contains(info.name)) fuzz::Broken("a listed asset is not found by its name");
        auto bytes = bundle.ReadBytes(info.name);
        if (bytes && bytes->size() != info.size) fuzz::Broken("an asset's bytes differ in size");
        bundle.LoadAsset(info.name);
        bundle.LoadAsset(AssetStem(info.name));
        bundle.LoadAsset<Sprite>(info.name);
    }
    bundle.GetAllAssetNames();
    bundle.Unload(true);
    if (bundle.LoadAsset("x")) fuzz::Broken("an unloaded bundle loaded an asset");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = fuzz::WriteInput("bundle.ab", data, size);
    auto inPlace = BundleHeader::LoadFromFile(file);
    std::shared_ptr<AssetBundle> decoded;
    try {
        decoded = BundleHeader::LoadAndDecode(file);
    } catch (const Error&) {
        if (size >= std::size_t(BundleHeader::GetBuffKeyLen()))
            fuzz::Broken("a file holding the header was refused for its length");
    }
    if (bool(inPlace) != bool(decoded)) fuzz::Broken("the two loaders disagree");
    if (inPlace) Exercise(*inPlace);
    if (decoded) Exercise(*decoded);
    return 0;
}
