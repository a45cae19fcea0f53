#include "log/assert_dialog.h"

#include <algorithm>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "log/log.h"

namespace reef {

namespace {
bool g_createPending = false;  // guarded by the dialog's lock
}  // namespace

void AssertDialog::Install() {
    static const int pump = Loop::AddFramePump([] {
        bool create = false;
        {
            std::lock_guard guard(lock_);
            create = std::exchange(g_createPending, false);
        }
        if (create) EnsureDialog();
    });
    (void)pump;
    LOG::assertDialogHook = &AssertDialog::AssertMessageBox;
}

void AssertDialog::AssertMessageBox(const std::string& text) {
    std::lock_guard guard(lock_);
    if (std::find(m_txtArray.begin(), m_txtArray.end(), text) != m_txtArray.end()) return;
    // An error repeated with changing text (a frame counter, an address) cannot grow the
    // queue past this: later texts are only in the log.
    if (m_txtArray.size() >= kMaxTexts) return;
    m_txtArray.push_back(text);
    m_show = true;
    // The object is made at the start of the next frame on the main thread: the log may call
    // from any thread, and from inside a teardown that must not gain new objects.
    g_createPending = true;
}

void AssertDialog::EnsureDialog() {
    if (instance) return;
    GameObject* go = GameObject::Create("AssetDialog");
    GameObject::DontDestroyOnLoad(go);
    instance = go->AddComponent<AssertDialog>();
}

void AssertDialog::ResetForTests() {
    std::lock_guard guard(lock_);
    m_txtArray.clear();
    m_txtIdx = 0;
    m_show = false;
    instance = nullptr;
    g_createPending = false;
}

void AssertDialog::Awake() {
    m_wndWidth = Screen::width / 2;
    m_wndHeight = Screen::height / 2;
    style.wordWrap = true;
    style.textColor = Color::white();
    style.fontSize = 26;
    style.alignment = TextAnchor::UpperCenter;
    style.background = textbg;
    styleContent.wordWrap = true;
    styleContent.textColor = {1, 0, 0, 1};
    styleContent.fontSize = 26;
}

void AssertDialog::OnGUI() {
    if (Screen::height >= Screen::width) return;  // portrait: wait for the screen to turn
    if (!isRectInit) {
        m_windowRect = {float(Screen::width - m_wndWidth) / 2,
                        float(Screen::height - m_wndHeight) / 2, float(m_wndWidth),
                        float(m_wndHeight)};
        isRectInit = true;
    }
    {
        std::lock_guard guard(lock_);
        if (!m_show) return;
    }
    m_windowRect = GUI::Window(
        0, m_windowRect, [this](int) { DrawContents(); }, "Assert", style);
}

void AssertDialog::DrawContents() {
    std::string text;
    bool have = false;
    std::size_t count = 0;
    {
        std::lock_guard guard(lock_);
        count = m_txtArray.size();
        have = m_txtIdx >= 0 && std::size_t(m_txtIdx) < count;
        if (have) text = m_txtArray[std::size_t(m_txtIdx)];
    }
    auto hide = [this] {
        std::lock_guard guard(lock_);
        m_txtArray.clear();
        m_show = false;
        m_txtIdx = 0;
        scrollPosition = {};
    };
    if (!have) {
        hide();
    } else {
        GUILayout::BeginArea({5, 35, float(m_wndWidth - 20), float(m_wndHeight - 90)});
        scrollPosition = GUILayout::BeginScrollView(scrollPosition);
        GUILayout::Label(text, styleContent);
        GUILayout::EndScrollView();
        GUILayout::EndArea();
        if (GUI::Button({0, float(m_wndHeight - 50), float(m_wndWidth), 50}, "OK")) {
            bool last = false;
            {
                std::lock_guard guard(lock_);
                ++m_txtIdx;
                last = std::size_t(m_txtIdx) >= m_txtArray.size();
            }
            if (last) hide();
        }
    }
    GUI::DragWindow();
}

}  // namespace reef
