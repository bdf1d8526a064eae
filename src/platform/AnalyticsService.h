#pragma once
#include <optional>
#include <string>

namespace cf {

enum class ProgressionStatus { Start, Complete, Fail };

// The analytics SDK the publisher layer reports to.
class AnalyticsService {
  public:
    virtual ~AnalyticsService() = default;
    virtual void Initialize() = 0;
    virtual void ProgressionEvent(ProgressionStatus status, const std::string& progression) = 0;
    virtual void DesignEvent(const std::string& eventId, std::optional<float> value) = 0;
};

}  // namespace cf
