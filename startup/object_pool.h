#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "log/log.h"

namespace reef {

// A stack of reusable elements with optional callbacks on get and on release. T is a handle
// type (pointer, shared_ptr, ...): elements are compared with ==. The pool never creates
// elements; they enter it through Release. countAll counts the elements the pool has taken in:
// an element released while none is out is a new one.
template <class T>
class ObjectPool {
public:
    using Action = std::function<void(T&)>;

    explicit ObjectPool(Action actionOnGet = {}, Action actionOnRelease = {})
        : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

    int countAll() const { return m_CountAll; }
    int countActive() const { return countAll() - countInactive(); }
    int countInactive() const { return int(m_Stack.size()); }

    // Pops the top element and runs the get callback on it. An empty pool logs an error and
    // yields a default T.
    T Get() {
        if (m_Stack.empty()) {
            LOG::Error("Trying to get an object from an empty pool.");
            return T{};
        }
        T element = std::move(m_Stack.back());
        m_Stack.pop_back();
        if (m_ActionOnGet) m_ActionOnGet(element);
        return element;
    }

    // Runs the release callback and pushes the element. An element that is already on top of
    // the stack logs an error and is not pushed again (it would be handed out twice).
    void Release(T element) {
        if (!m_Stack.empty() && m_Stack.back() == element) {
            LOG::Error(
                "Internal error. Trying to destroy object that is already released to pool.");
            return;
        }
        if (m_ActionOnRelease) m_ActionOnRelease(element);
        if (countActive() == 0) ++m_CountAll;
        m_Stack.push_back(std::move(element));
    }

private:
    std::vector<T> m_Stack;
    Action m_ActionOnGet;
    Action m_ActionOnRelease;
    int m_CountAll = 0;
};

}  // namespace reef
