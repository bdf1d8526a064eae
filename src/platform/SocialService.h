#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace cf {

// The social SDK the publisher layer reports to.
class SocialService {
  public:
    virtual ~SocialService() = default;
    virtual bool IsInitialized() const = 0;
    // Callbacks run on the main thread.
    virtual void Init(std::function<void()> onInitComplete,
                      std::function<void(bool isGameShown)> onHideUnity) = 0;
    virtual void ActivateApp() = 0;
    virtual void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                             const std::map<std::string, int>& parameters) = 0;
};

}  // namespace cf
