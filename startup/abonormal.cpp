/*
 * Shows one modal notice at a time, with all its state in static members. Show gets a panel
 * through Load, fills in the texts, then shows and wires either the button pair or the single
 * button. Cancel, and confirm unless told to stay, go through Close, which resets the texts and
 * drops the references, so the next Show starts from a new panel. IsShowing and Answer read the
 * same button references, and Answer runs the real click handlers. The setters only store values,
 * so they must be called before the Show they are meant for.
 */
#include "startup/abonormal.h"

#include <utility>

#include "engine/controls/ui_selectable.h"
#include "engine/core/debug.h"
#include "engine/ui/ui_graphic.h"
#include "startup/language.h"
#include "startup/panel_template.h"

namespace reef {

namespace {

struct NoticeTexts {
    const char* title;
    const char* confirm;
    const char* cancel;
};

// The match is exact; any other language, such as "Japanese", gets the English set. The members
// point at string literals, so the returned struct stays valid.
NoticeTexts TextsFor(const std::string& language) {
    if (language == "ChineseSimplified") return {"提示", "确定", "取消"};
    if (language == "ChineseTraditional") return {"提示", "確定", "取消"};
    return {"Tips", "Sure", "Cancel"};
}

// Null when either the child or the component is missing. The helpers below skip a null reference,
// so a template that lacks one part still shows the rest.
template <class T>
T* ComponentAt(GameObject* root, const char* path) {
    GameObject* go = root->FindChild(path);
    return go ? go->GetComponent<T>() : nullptr;
}

void SetText(const Ref<Text>& t, const std::string& s) {
    if (Text* text = t.get()) text->text = s;
}

void SetShown(const Ref<Button>& b, bool on) {
    if (Button* button = b.get()) button->gameObject()->SetActive(on);
}

bool Shown(const Ref<Button>& b) {
    Button* button = b.get();
    return button && button->gameObject()->activeInHierarchy();
}

// Replaces the button's handlers with `handler` (none when empty).
void Wire(const Ref<Button>& b, std::function<void()> handler) {
    if (Button* button = b.get()) {
        button->onClick.RemoveAllListeners();
        if (handler) button->onClick.AddListener(std::move(handler));
    }
}

}  // namespace

void Abonormal::SetTitle(const std::string& title) {
    titleStr = title;
    isSetTitle = true;
}

void Abonormal::SetButtonName(const std::string& cancelName, const std::string& confirmName) {
    cancelStr = cancelName;
    confirmStr = confirmName;
    isSetButton = true;
}

void Abonormal::SetTextAnchor(TextAnchor textAnchor) {
    anchor = textAnchor;
}

void Abonormal::ResetStr() {
    const NoticeTexts texts = TextsFor(CurrentLanguage());
    titleStr = texts.title;
    confirmStr = texts.confirm;
    cancelStr = texts.cancel;
}

void Abonormal::Reset() {
    isSetButton = false;
    isSetTitle = false;
    ResetStr();
    anchor = TextAnchor::MiddleCenter;
}

bool Abonormal::Load() {
    if (panel) return true;
    GameObject* layer = GameObject::Find(kNoticeLayerPath);
    if (!layer) return false;
    GameObject* root = PanelTemplate::Instantiate("Prefabs/Update", "AbnormalPanel", layer);
    if (!root) return false;
    panel = root;
    confirm = ComponentAt<Button>(root, "confirm");
    confirm2 = ComponentAt<Button>(root, "confirm2");
    cancel = ComponentAt<Button>(root, "cancel");
    confirmLable = ComponentAt<Text>(root, "confirm/Text");
    confirm2Lable = ComponentAt<Text>(root, "confirm2/Text");
    cancelLable = ComponentAt<Text>(root, "cancel/Text");
    content = ComponentAt<Text>(root, "bg_in/content");
    titleLable = ComponentAt<Text>(root, "title");
    root->SetAsLastSibling();
    // Hidden until Show picks some, so a panel built by Load alone does not count as showing in
    // IsShowing.
    SetShown(confirm, false);
    SetShown(confirm2, false);
    SetShown(cancel, false);
    return true;
}

void Abonormal::Show(const std::string& text, Callback callbackConfirm, Callback callbackCancel,
                     bool stay) {
    if (!Load()) {
        // Neither callback runs on this path.
        Debug::LogError(std::string("Abonormal.Show: no notice layer ") + kNoticeLayerPath +
                        " to show the notice on: " + text);
        return;
    }
    // A reused panel may have siblings added after it, and later siblings draw on top.
    panel->SetAsLastSibling();
    if (!isSetButton) ResetStr();
    SetText(confirmLable, confirmStr);
    SetText(confirm2Lable, confirmStr);
    SetText(cancelLable, cancelStr);
    SetText(titleLable, titleStr);
    SetText(content, text);
    if (Text* c = content.get()) c->alignment = anchor;

    // Closing comes first so that the callback may open the next notice; closing afterwards would
    // destroy that new panel and reset its texts.
    auto onConfirm = [callbackConfirm = std::move(callbackConfirm), stay] {
        if (!stay) Close();
        if (callbackConfirm) callbackConfirm();
    };
    // The buttons of an earlier Show that this one does not use are hidden and unwired, so
    // that no earlier callback can fire.
    const bool two = bool(callbackCancel);
    SetShown(confirm, two);
    SetShown(cancel, two);
    SetShown(confirm2, !two);
    if (two) {
        Wire(confirm, std::move(onConfirm));
        // The callback needs no check for empty here, since this branch is taken just when
        // callbackCancel holds a function.
        Wire(cancel, [callbackCancel = std::move(callbackCancel)] {
            Close();
            callbackCancel();
        });
        Wire(confirm2, {});
    } else {
        Wire(confirm2, std::move(onConfirm));
        Wire(confirm, {});
        Wire(cancel, {});
    }
}

void Abonormal::Close() {
    Reset();
    if (GameObject* p = panel.get()) GameObject::Destroy(p);
    panel = nullptr;
    // Cleared at once, so IsShowing turns false and the next Load builds a new panel, whenever the
    // engine really removes the old one.
    confirm = confirm2 = cancel = nullptr;
    confirmLable = confirm2Lable = cancelLable = content = titleLable = nullptr;
}

bool Abonormal::IsShowing() {
    GameObject* p = panel.get();
    return p && p->activeInHierarchy() && (Shown(confirm) || Shown(confirm2) || Shown(cancel));
}

bool Abonormal::Answer(bool confirmIt) {
    if (!IsShowing()) return false;
    // In a one-button notice with confirmIt false, cancel is hidden, so confirm2 is picked and the
    // confirm handler runs.
    Ref<Button> pick =
        confirmIt ? (Shown(confirm) ? confirm : confirm2) : (Shown(cancel) ? cancel : confirm2);
    // Reached when the first choice is not showing. IsShowing has proved that one of the three is,
    // so this finds a visible button.
    if (!Shown(pick)) pick = Shown(confirm2) ? confirm2 : (Shown(confirm) ? confirm : cancel);
    if (Button* b = pick.get()) {
        b->onClick.Invoke();
        return true;
    }
    return false;
}

// The panel object is not destroyed, and the texts become the fixed initial ones, not those of the
// current language.
void Abonormal::ResetForTests() {
    panel = nullptr;
    confirm = confirm2 = cancel = nullptr;
    confirmLable = confirm2Lable = cancelLable = content = titleLable = nullptr;
    anchor = TextAnchor::MiddleCenter;
    isSetTitle = isSetButton = false;
    titleStr = "提示";
    cancelStr = "取消";
    confirmStr = "确定";
}

}  // namespace reef
