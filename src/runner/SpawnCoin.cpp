/*
 * Splits a sum over a number of coins and stacks them in columns, returning references so the
 * caller can follow the pile. Each coin is created from the template, given its share as avatar
 * price and stopped from spinning.
 */
#include "runner/SpawnCoin.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/Template.h"

namespace cf {

std::vector<Ref<Coin>> SpawnCoin::SpawnCoins(int countCoin, int countGiveMoney) {
    std::vector<Ref<Coin>> coins;
    // Also keeps the division below from dividing by zero. A sum of 10 over 3 coins gives a price
    // of 3, so 9 in total.
    if (countCoin <= 0)
        return coins;
    // Integer division truncates; the remainder is not paid out.
    const int price = countGiveMoney / countCoin;
    const Template* prefab = coinPrefab.get();
    if (!prefab)
        return coins;
    Scene& scene = Engine::Current().scene;
    const Vec3 origin = transform().position();
    const int count = countCoin;
    // Five coins with gridZ 2 make columns of 2, 2 and 1. A gridZ of 0 or less yields no coins.
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < gridZ; ++j) {
            if (static_cast<int>(coins.size()) >= count)
                break;
            // The offset follows the world axes, whatever the spawner's rotation. With gridSpace
            // 0.5 and gridOrigin (0, 1, 0), column 1, row 2 lies at (0.5, 1.5, 0).
            const Vec3 offset =
                gridSpace * Vec3(static_cast<float>(i) + gridOrigin.x,
                                 static_cast<float>(j) + gridOrigin.y, gridOrigin.z);
            GameObject* copy = scene.Spawn(*prefab, origin + offset,
                                           math::Euler(prefab->root().rotation), &transform());
            Coin* coin = copy ? copy->GetComponent<Coin>() : nullptr;
            if (!coin)
                continue;
            coin->SetPrice(price);
            coin->transform().SetRotation(math::Euler(0, 90, 0));
            // Ends the spin that Coin::Awake starts, which would otherwise turn the coin out of
            // the pose just set.
            coin->StopRotation();
            coins.emplace_back(coin);
        }
        if (static_cast<int>(coins.size()) >= count)
            break;
    }
    return coins;
}

void SpawnCoin::Describe(Fields<SpawnCoin>& f) {
    f.Field("coinPrefab", &SpawnCoin::coinPrefab, "The coin template.")
        .Required()
        .Field("radiusSpawn", &SpawnCoin::radiusSpawn, "Carried by the template; not read.")
        .Field("gridX", &SpawnCoin::gridX, "Carried by the template; not read.")
        .Field("gridZ", &SpawnCoin::gridZ, "Coins stacked in one column.")
        .Field("gridSpace", &SpawnCoin::gridSpace,
               "Spacing between neighbouring coins, across and up.")
        .Field("gridOrigin", &SpawnCoin::gridOrigin,
               "Offset of the first coin from the spawner, in multiples of gridSpace.");
}

}  // namespace cf
