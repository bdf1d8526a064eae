#pragma once
#include <string>

#include "platform/Types.h"

namespace cf {

// One-shot clips at a point; clips are files under assets/audio/.
class AudioService {
  public:
    virtual ~AudioService() = default;
    virtual void PlayClipAtPoint(const std::string& clip, const Vec3& position, float volume) = 0;
};

}  // namespace cf
