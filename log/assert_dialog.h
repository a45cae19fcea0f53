#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/assets/texture.h"
#include "engine/base/math.h"
#include "engine/base/rect.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/gui/gui.h"

namespace reef {

// The on-screen error dialog: shows queued error texts one after the other in a draggable
// window "Assert" with an "OK" button. Fed by the log handler when the diagnostics switch is on
// (LOG::assertDialogHook). Drawn only in landscape orientation.
class AssertDialog : public Component {
public:
    std::string TypeName() const override { return "AssertDialog"; }

    // Texts waiting to be shown, without duplicates; the one on screen; shown or hidden.
    static inline std::vector<std::string> m_txtArray;
    static constexpr std::size_t kMaxTexts = 256;
    static inline int m_txtIdx = 0;
    static inline bool m_show = false;
    static inline Ref<AssertDialog> instance;

    int m_wndWidth = 0;
    int m_wndHeight = 0;
    Rect m_windowRect;
    bool isRectInit = false;
    Vector2 scrollPosition;
    std::shared_ptr<Texture2D> textbg;  // the title's background; none for a run-time dialog
    GUIStyle style;
    GUIStyle styleContent;

    // Queues `text` unless it is queued already and shows the dialog; the scene object
    // "AssetDialog" with the dialog is made at the start of the next frame when there is none.
    // Any thread.
    static void AssertMessageBox(const std::string& text);

    // Installs AssertMessageBox as LOG::assertDialogHook (main thread).
    static void Install();
    // Forgets the queue and the dialog (tests).
    static void ResetForTests();

    void Awake() override;
    void OnGUI() override;

private:
    static void EnsureDialog();
    void DrawContents();
    static inline std::mutex lock_;  // guards the statics above
};

}  // namespace reef
