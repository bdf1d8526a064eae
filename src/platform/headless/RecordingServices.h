#pragma once
// Service backends that only record: haptics and sounds to the trace, the publisher services to
// events/social.jsonl and events/analytics.jsonl in the data folder.
#include <string>

#include "platform/Services.h"

namespace cf {

class Storage;
class Trace;

class RecordingHaptics : public HapticsService {
  public:
    explicit RecordingHaptics(Trace& trace) : trace_(trace) {}
    void Play(HapticTypes type) override;

  private:
    Trace& trace_;
};

class RecordingAudio : public AudioService {
  public:
    explicit RecordingAudio(Trace& trace) : trace_(trace) {}
    void PlayClipAtPoint(const std::string& clip, const Vec3& position, float volume) override;
    void Play(const ClipPlay& play) override;
    void PlayMusic(const std::string& clip, float volume) override;

  private:
    Trace& trace_;
};

class EmbeddedSocial : public SocialService {
  public:
    EmbeddedSocial(Storage& storage, Trace& trace) : storage_(storage), trace_(trace) {}
    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideUnity) override;
    void ActivateApp() override;
    void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                     const std::map<std::string, int>& parameters) override;
    // Lets a test or a real SDK adapter report the game hidden or shown.
    void SetGameShown(bool shown);

  private:
    void Write(const std::string& line);
    Storage& storage_;
    Trace& trace_;
    bool initialized_ = false;
    std::function<void(bool)> onHide_;
};

class EmbeddedAnalytics : public AnalyticsService {
  public:
    EmbeddedAnalytics(Storage& storage, Trace& trace) : storage_(storage), trace_(trace) {}
    void Initialize() override;
    void ProgressionEvent(ProgressionStatus status, const std::string& progression) override;
    void DesignEvent(const std::string& eventId, std::optional<float> value) override;

  private:
    void Write(const std::string& line);
    Storage& storage_;
    Trace& trace_;
};

}  // namespace cf
