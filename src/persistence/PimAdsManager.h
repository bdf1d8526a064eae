#pragma once
#include <string>

#include "platform/Behaviour.h"

namespace cf {

template <class T>
class Fields;

// Advertising placeholder: the game shows no ads.
class PimAdsManager : public Behaviour {
  public:
    std::string interstitialPlacement = "ad_interstitial_general";
    void ShowBanner() {}
    void ShowInterstitial() {}
    static void Describe(Fields<PimAdsManager>& f);
};

}  // namespace cf
