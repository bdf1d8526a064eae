#pragma once
#include <memory>

namespace cf {

// Base of everything a weak reference can point at. The token dies with the object, so a
// reference taken before a destruction reads as absent afterwards.
class Object {
  public:
    Object() : alive_(std::make_shared<char>(1)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    std::weak_ptr<char> LifeToken() const { return alive_; }

  private:
    std::shared_ptr<char> alive_;
};

}  // namespace cf
