/*
 * Sends each game event to the analytics and social services and, with isDebugOn set, to the log.
 * Round events share the helper Round, which builds the progression name from the level, while
 * single events call the services directly. Init starts both services, and preference calls pass
 * straight to SettingsUtils.
 */
#include "persistence/PimGen.h"

#include <fmt/format.h>

#include "platform/Debug.h"
#include "platform/Time.h"

namespace cf {

namespace {
// Looked up on each call and not kept, so it follows the current engine; an engine must be current
// when it is called.
SocialService& Social() {
    return *Engine::Current().services.social;
}
AnalyticsService& Analytics() {
    return *Engine::Current().services.analytics;
}

// Analytics gets only the status and the padded level; the attempt goes to the social event and
// the log line.
void Round(ProgressionStatus status, const char* name, int level, int attempt) {
    Analytics().ProgressionEvent(status, PimGen::ProgressionName(level));
    Social().LogAppEvent(name, std::nullopt, {{"level", level}, {"attempt", attempt}});
    if (PimGen::isDebugOn)
        Debug::Log(fmt::format("{} {} {}", name, level, attempt));
}
}  // namespace

// A social service that is already running is only activated. Otherwise activation waits for
// InitCallback, because Init reports back through it.
void PimGen::Init() {
    if (Social().IsInitialized())
        Social().ActivateApp();
    else
        Social().Init(&PimGen::InitCallback, &PimGen::OnHideUnity);
    Analytics().Initialize();
}

void PimGen::InitCallback() {
    if (Social().IsInitialized())
        Social().ActivateApp();
    else
        Debug::Log("Failed to initialize the social SDK");
}

// Hiding the game sets the time scale to 0; showing it again sets 1, whatever the scale was
// before.
void PimGen::OnHideUnity(bool isGameShown) {
    Time::SetTimeScale(isGameShown ? 1.0f : 0.0f);
}

void PimGen::FireRoundStartEvent(int level, int attempt) {
    Round(ProgressionStatus::Start, "round_start", level, attempt);
}
void PimGen::FireRoundEndEvent(int level, int attempt) {
    Round(ProgressionStatus::Complete, "round_end", level, attempt);
}
void PimGen::FireRoundFailEvent(int level, int attempt) {
    Round(ProgressionStatus::Fail, "round_fail", level, attempt);
}

void PimGen::FireSingleEvent(const std::string& singleEvent) {
    Analytics().DesignEvent(singleEvent, std::nullopt);
    Social().LogAppEvent(singleEvent, std::nullopt, {});
    if (isDebugOn)
        Debug::Log(singleEvent);
}

void PimGen::FireSingleEvent(const std::string& singleEvent, float eventValue) {
    Analytics().DesignEvent(singleEvent, eventValue);
    Social().LogAppEvent(singleEvent, eventValue, {});
    if (isDebugOn)
        Debug::Log(singleEvent);
}

void PimGen::SavePrefData(const std::string& key, int value) {
    SettingsUtils::SaveToPref(key, value);
}
std::string PimGen::GetPrefStringData(const std::string& key) {
    return SettingsUtils::GetStringFromPrefs(key);
}
int PimGen::GetPrefIntData(const std::string& key) {
    return SettingsUtils::GetIntFromPrefs(key);
}

std::string PimGen::ProgressionName(int level) {
    // Five digits at least, the sign in front of them: the width counts no sign.
    const long long n = level;
    // 7 gives "00007" and 123456 keeps its six digits. For -7 the format alone would give "-0007";
    // negating first gives "-00007". The wider type lets the lowest int be negated without
    // overflow.
    return n < 0 ? fmt::format("-{:05d}", -n) : fmt::format("{:05d}", n);
}

}  // namespace cf
