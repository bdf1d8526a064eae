#pragma once
#include <string>

namespace cf {

// One station's entry in the idle park file; fields in file order.
struct IdleComponent {
    bool unlockAction = false;
    bool isPay = false;
    bool isSleep = false;
    int currentPrice = 0;
    std::string nameBot = "Empty";
    int lastCountTake = 0;
    bool isFirstSpawnCoins = false;

    template <class V>
    void Fields(V& v) {
        v("unlockAction", unlockAction);
        v("isPay", isPay);
        v("isSleep", isSleep);
        v("currentPrice", currentPrice);
        v("nameBot", nameBot);
        v("lastCountTake", lastCountTake);
        v("isFirstSpawnCoins", isFirstSpawnCoins);
    }
};

}  // namespace cf
