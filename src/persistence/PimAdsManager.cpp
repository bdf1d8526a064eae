/*
 * Publishes the interstitial placement name as a data field under the member's own name.
 */
#include "persistence/PimAdsManager.h"

#include "platform/ComponentRegistry.h"

namespace cf {

void PimAdsManager::Describe(Fields<PimAdsManager>& f) {
    f.Field("interstitialPlacement", &PimAdsManager::interstitialPlacement,
            "Placement name of the interstitial ad.");
}

}  // namespace cf
