#pragma once
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/TemplateRef.h"
#include "platform/Types.h"
#include "runner/Coin.h"

namespace cf {

template <class T>
class Fields;

// Lays out a station's payout as a pile of still coins: columns along world x, each a stack of
// gridZ coins rising along world y.
class SpawnCoin : public Behaviour {
  public:
    TemplateRef<Coin> coinPrefab;
    float radiusSpawn = 0;
    int gridX = 0;
    int gridZ = 0;
    float gridSpace = 0;
    Vec3 gridOrigin = Vec3(0);

    // The coins in spawn order; each is absent once collected.
    std::vector<Ref<Coin>> SpawnCoins(int countCoin, int countGiveMoney);

    static void Describe(Fields<SpawnCoin>& f);
};

}  // namespace cf
