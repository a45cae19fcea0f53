/*
 * Builds the loading panel from its template and switches it between its states. DisplayLoading is
 * the only call that builds; the progress, decompress and install calls return early without a
 * panel, so it has to come first. The nodes are kept in static Refs that are tested before use, so
 * a child absent from the template just leaves its part undone.
 */
#include "startup/loading_stage.h"

#include <algorithm>
#include <cmath>

#include "core/app_const.h"
#include "engine/controls/ui_slider.h"
#include "engine/ui/ui_graphic.h"
#include "startup/language.h"
#include "startup/panel_template.h"

namespace reef {

namespace {

struct LoadingTexts {
    const char* checking;
    const char* updating;
    const char* decompressing;
};

// Matches the exact, case-sensitive names that CurrentLanguage returns; any other stored name gets
// the English texts.
LoadingTexts LoadingTextsFor(const std::string& language) {
    if (language == "ChineseSimplified")
        return {"正在检查更新中~", "正在更新......", "正在进行解压（解压时不消耗任何流量）"};
    if (language == "ChineseTraditional")
        return {"正在檢查更新中~", "正在更新......", "正在進行解壓（解壓時不消耗任何流量）"};
    return {"Checking for updates~", "Updating......",
            "Decompressing (no data will be consumed when decompressing)"};
}

// Null when either the node or the component is absent; root itself must not be null.
template <class T>
T* StageComponentAt(GameObject* root, const char* path) {
    GameObject* go = root->FindChild(path);
    return go ? go->GetComponent<T>() : nullptr;
}

// The text of a state group: on the group itself or below it.
Text* GroupText(GameObject* group) {
    return group ? group->GetComponentInChildren<Text>(true) : nullptr;
}

void SetStageText(const Ref<Text>& t, const std::string& s) {
    if (Text* text = t.get()) text->text = s;
}

void SetActive(const Ref<GameObject>& go, bool on) {
    if (GameObject* g = go.get()) g->SetActive(on);
}

}  // namespace

bool LoadingStage::Build() {
    GameObject* layer = GameObject::Find(kNoticeLayerPath);
    if (!layer) return false;
    GameObject* root = PanelTemplate::Instantiate("Prefabs/Loading", "LoadingPanel", layer);
    if (!root) return false;
    // Set only after the layer and the template were both found, so a failed Build leaves panel
    // empty and the next DisplayLoading tries again.
    panel = root;

    // The background borrows the sprite of the Image on Canvas/Image when there is one; otherwise
    // the template's own sprite stays.
    if (Image* bg = StageComponentAt<Image>(root, "BG"))
        if (GameObject* scene = GameObject::Find("Canvas/Image"))
            if (Image* picture = scene->GetComponent<Image>(); picture && picture != bg)
                bg->sprite = picture->sprite;

    check = root->FindChild("check");
    checkText = GroupText(check.get());
    update = root->FindChild("update");
    decompress = root->FindChild("decompress");
    decompressText = GroupText(decompress.get());
    install = root->FindChild("install");
    version = StageComponentAt<Text>(root, "version");
    slider = StageComponentAt<Slider>(root, "update/Slider");
    progress = StageComponentAt<Text>(root, "update/progress");
    size = StageComponentAt<Text>(root, "update/size");
    updating = StageComponentAt<Text>(root, "update/Text");

    // The language is read once per build, so a change made while the panel is up shows only after
    // CloseProgress and a new DisplayLoading.
    const LoadingTexts texts = LoadingTextsFor(CurrentLanguage());
    SetStageText(version, AppConst::AppVersion());
    SetStageText(checkText, texts.checking);
    SetStageText(updating, texts.updating);
    SetStageText(decompressText, texts.decompressing);
    return true;
}

void LoadingStage::DisplayLoading() {
    if (!panel && !Build()) return;
    SetActive(check, true);
    SetActive(update, false);
    SetActive(decompress, false);
}

std::string LoadingStage::PercentText(float precent) {
    // NaN compares false against both bounds, so clamp cannot be relied on to remove it, and
    // converting it to int would be undefined.
    const float p = std::isnan(precent) ? 0.0f : std::clamp(precent, 0.0f, 1.0f);
    const float scaled = p * 100.0f;
    // The cast drops the fraction instead of rounding: 0.756 scales to 75.6 and prints 75%.
    return std::to_string(int(scaled)) + "%";
}

void LoadingStage::UpdateProgress(float precent, const std::string& description) {
    if (!panel) return;
    SetActive(check, false);
    SetActive(update, true);
    const float p = std::isnan(precent) ? 0.0f : std::clamp(precent, 0.0f, 1.0f);
    if (Slider* s = slider.get()) s->set_value(p);
    SetStageText(progress, PercentText(p));
    SetStageText(size, description);
}

void LoadingStage::UpdateDecompress() {
    if (!panel) return;
    SetActive(check, false);
    SetActive(update, false);
    SetActive(install, false);
    SetActive(decompress, true);
}

void LoadingStage::UpdateInstall() {
    if (!panel) return;
    SetActive(check, false);
    SetActive(update, false);
    SetActive(decompress, false);
    SetActive(install, true);
}

void LoadingStage::CloseProgress() {
    if (GameObject* p = panel.get()) GameObject::Destroy(p);
    ResetForTests();
}

void LoadingStage::ResetForTests() {
    panel = check = update = decompress = install = nullptr;
    checkText = decompressText = version = progress = size = updating = nullptr;
    slider = nullptr;
}

}  // namespace reef
