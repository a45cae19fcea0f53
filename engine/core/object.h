#pragma once
#include <memory>
#include <string>

namespace reef {

// Base of everything the scene owns. Objects are held by shared_ptr inside the world;
// everyone else holds a Ref, which reads as null once the object is destroyed.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int GetInstanceID() const { return id_; }
    // False once destroyed; a pending end-of-frame destroy still reads as alive.
    bool alive() const { return !destroyed_; }
    virtual std::string TypeName() const = 0;

protected:
    Object();

private:
    friend class World;
    friend class GameObject;
    int id_;
    bool destroyed_ = false;
};

// Weak handle to a scene object or component; null after destruction.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* obj) {
        if (obj) {
            ptr_ = std::static_pointer_cast<T>(obj->shared_from_this());
            set_ = true;
        }
    }

    T* get() const {
        auto s = ptr_.lock();
        return s && s->alive() ? s.get() : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    // True when this handle once named an object that is now gone.
    bool stale() const { return set_ && !get(); }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    std::weak_ptr<T> ptr_;
    bool set_ = false;
};

}  // namespace reef
