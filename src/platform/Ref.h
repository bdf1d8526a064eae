/*
 * Pairs a raw pointer with a weak pointer to the target's life token, so that the pointer is
 * handed out only while the object exists. Writes go through Reset and reads through get, which
 * yields null once the token has expired.
 */
#pragma once
#include <memory>
#include <type_traits>

#include "platform/Object.h"

namespace cf {

// A weak reference: never-set and destroyed both read as absent.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        Reset(other.get());
    }

    void Reset(T* p = nullptr) {
        ptr_ = p;
        // The token comes from the object itself, so p must still be alive here; null gets an
        // empty token, which already counts as expired.
        token_ = p ? static_cast<const Object*>(p)->LifeToken() : std::weak_ptr<char>{};
    }
    Ref& operator=(T* p) {
        Reset(p);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    T* get() const { return (ptr_ && !token_.expired()) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    // Compares what get yields, so refs to two different destroyed objects are equal.
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

  private:
    T* ptr_ = nullptr;
    std::weak_ptr<char> token_;
};

}  // namespace cf
