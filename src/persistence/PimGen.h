/*
 * Offers static calls for round events, single events and stored data, so callers need no PimGen
 * object. Storage calls add nothing of their own and keep the results of SettingsUtils.
 */
#pragma once
#include <optional>
#include <string>

#include "persistence/SettingsUtils.h"
#include "platform/Behaviour.h"

namespace cf {

// The layer between the game and the social and analytics services.
class PimGen : public Behaviour {
  public:
    static inline bool isDebugOn = true;

    static void Init();
    static void InitCallback();
    static void OnHideUnity(bool isGameShown);

    static void FireRoundStartEvent(int level, int attempt);
    static void FireRoundEndEvent(int level, int attempt);
    static void FireRoundFailEvent(int level, int attempt);
    static void FireSingleEvent(const std::string& singleEvent);
    static void FireSingleEvent(const std::string& singleEvent, float eventValue);

    // Returns false when the folder or file could not be written; the failure has been reported by
    // then.
    template <class T>
    static bool SaveUserData(const std::string& key, T& value) {
        return SettingsUtils::Save(key, value);
    }
    // Empty when the file is missing or unreadable, or when neither it nor its last good copy
    // parses.
    template <class T>
    static std::optional<T> GetUserData(const std::string& key) {
        return SettingsUtils::Load<T>(key);
    }
    static void SavePrefData(const std::string& key, int value);
    static std::string GetPrefStringData(const std::string& key);
    static int GetPrefIntData(const std::string& key);

    // "00000": at least five digits, zero-padded.
    static std::string ProgressionName(int level);
};

}  // namespace cf
