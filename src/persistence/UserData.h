/*
 * Holds the profile values with a new player's defaults and lists them for the JSON reader and
 * writer through Fields.
 */
#pragma once
#include "persistence/SecureData.h"

namespace cf {

// The player profile, stored as one compact JSON object in this field order.
class UserData : public SecureData {
  public:
    // SettingsUtils turns the key into the file name USER_DATA.json, so changing it would leave
    // existing profiles unread.
    static constexpr const char* USER_DATA_KEY = "USER_DATA";

    int level = 1;
    int questionIndex = 0;
    int questionIndexObstacle = 0;
    int zone = 1;
    int bestScore = 0;
    int attempt = 1;
    int money = 0;
    bool sound = true;
    bool vibration = true;
    int countShown = 1;
    int levelNumPrefab = 1;
    int countShowTutorRunner = 0;
    int countShowTutorMerge = 0;

    // The quoted names are the keys in the file, so they must stay as they are for saved profiles
    // to load. The base goes first, which puts dataVersion at the front.
    template <class V>
    void Fields(V& v) {
        SecureData::Fields(v);
        v("level", level);
        v("questionIndex", questionIndex);
        v("questionIndexObstacle", questionIndexObstacle);
        v("zone", zone);
        v("bestScore", bestScore);
        v("attempt", attempt);
        v("money", money);
        v("sound", sound);
        v("vibration", vibration);
        v("countShown", countShown);
        v("levelNumPrefab", levelNumPrefab);
        v("countShowTutorRunner", countShowTutorRunner);
        v("countShowTutorMerge", countShowTutorMerge);
    }
};

}  // namespace cf
