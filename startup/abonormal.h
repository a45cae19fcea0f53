#pragma once
#include <functional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/ui_layout.h"

namespace reef {

class Button;
class Text;

// The host's modal notice dialog: a title, a message and one button ("confirm2") or two
// ("confirm" and "cancel"). Built on first use from the template "AbnormalPanel" (bundle path
// "Prefabs/Update") under the notice layer "AppMain/UIRoot/Canvas/FX_NOTICE". The texts set
// through SetTitle / SetButtonName / SetTextAnchor stay until Close. Main thread only.
class Abonormal {
public:
    using Callback = std::function<void()>;

    static inline Ref<GameObject> panel;
    static inline Ref<Button> confirm;      // "confirm"
    static inline Ref<Button> confirm2;     // "confirm2"
    static inline Ref<Button> cancel;       // "cancel"
    static inline Ref<Text> confirmLable;   // "confirm/Text"
    static inline Ref<Text> confirm2Lable;  // "confirm2/Text"
    static inline Ref<Text> cancelLable;    // "cancel/Text"
    static inline Ref<Text> content;        // "bg_in/content"
    static inline Ref<Text> titleLable;     // "title"
    static inline TextAnchor anchor = TextAnchor::MiddleCenter;
    static inline bool isSetTitle = false;
    static inline bool isSetButton = false;
    static inline std::string titleStr = "提示";
    static inline std::string cancelStr = "取消";
    static inline std::string confirmStr = "确定";

    static void SetTitle(const std::string& title);
    // Without it, Show puts the language's default title and button names on the dialog.
    static void SetButtonName(const std::string& cancelName, const std::string& confirmName);
    static void SetTextAnchor(TextAnchor textAnchor);

    // Opens the dialog with `text`. With `callbackCancel`: "confirm" and "cancel", where cancel
    // closes the dialog and then calls callbackCancel. Without: "confirm2" alone. Confirm closes
    // the dialog unless `stay`, then calls callbackConfirm. Each Show replaces the buttons'
    // previous handlers. Without the notice layer nothing is shown (an error is logged).
    static void Show(const std::string& text, Callback callbackConfirm,
                     Callback callbackCancel = {}, bool stay = false);
    // Reset, then destroys the panel.
    static void Close();
    // Clears the set flags, the texts to the language's defaults, the alignment to middle-centre.
    static void Reset();
    // Builds the panel when there is none; false when it cannot be built.
    static bool Load();
    // The language's default title and button names.
    static void ResetStr();

    // Whether the dialog is up with at least one button showing.
    static bool IsShowing();
    // Presses a button of the open dialog as the player would: with `confirmIt` "confirm" (or
    // "confirm2"), else "cancel" (or "confirm2" when it is the only one). False when no dialog
    // is showing.
    static bool Answer(bool confirmIt);

    // Forgets the panel and restores the initial values (tests).
    static void ResetForTests();
};

}  // namespace reef
