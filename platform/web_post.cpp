#include "platform/web_post.h"

#include "engine/game_object.h"

namespace reef {

WebPost* WebPost::Instance() {
    static WebPost* instance = nullptr;
    if (!instance) instance = GameObject::Create("WebPost")->AddComponent<WebPost>();
    return instance;
}

void WebPost::Post(int ntype, std::function<void()> onComplete) {
    NewPost(ntype, std::move(onComplete));
}

void WebPost::NewPost(int, std::function<void()> onComplete) {
    if (onComplete) onComplete();
}

Routine WebPost::CorPost(int) {
    co_return;
}

}  // namespace reef
