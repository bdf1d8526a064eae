#pragma once
#include "platform/Behaviour.h"
#include "platform/Instance.h"
#include "platform/Ref.h"

namespace cf {

template <class T>
class Fields;

// A scene-wide singleton that holds nothing.
class BotsManager : public Behaviour {
  public:
    // The cached singleton: one per scene, so a second engine never answers with this one's.
    static inline const cf::Instance<BotsManager> _Instance{};
    static BotsManager* Instance();

    static void Describe(Fields<BotsManager>& f);
};

}  // namespace cf
