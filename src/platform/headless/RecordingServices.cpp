/*
 * Turns haptic, audio, social and analytics calls into records instead of performing them. Haptics
 * and audio emit straight to the trace. The social and analytics calls build one JSON object, dump
 * it to a line and hand it to their class's Write, which appends it to a file and then emits the
 * same data to the trace. Keys are written in insertion order, because Json is the ordered
 * variant.
 */
#include "platform/headless/RecordingServices.h"

#include <nlohmann/json.hpp>

#include "platform/Storage.h"
#include "platform/Trace.h"

namespace cf {

using Json = nlohmann::ordered_json;

const char* HapticTypeName(HapticTypes t) {
    switch (t) {
        case HapticTypes::Selection:
            return "Selection";
        case HapticTypes::LightImpact:
            return "LightImpact";
        case HapticTypes::MediumImpact:
            return "MediumImpact";
        case HapticTypes::HeavyImpact:
            return "HeavyImpact";
        case HapticTypes::Success:
            return "Success";
        case HapticTypes::Failure:
            return "Failure";
    }
    // Reached only by a value outside the cases above, so a bad cast still yields a printable
    // name.
    return "Unknown";
}

void RecordingHaptics::Play(HapticTypes type) {
    trace_.Emit("haptic", {{"kind", HapticTypeName(type)}});
}

void RecordingAudio::PlayClipAtPoint(const std::string& clip, const Vec3& p, float volume) {
    trace_.Emit("sound", {{"clip", clip}, {"position", {p.x, p.y, p.z}}, {"volume", volume}});
}

// Shares the "sound" event with PlayClipAtPoint; the keys from "name" onwards appear only here.
void RecordingAudio::Play(const ClipPlay& c) {
    const Vec3& p = c.position;
    trace_.Emit("sound", {{"clip", c.clip},
                          {"position", {p.x, p.y, p.z}},
                          {"volume", c.volume},
                          {"name", c.name},
                          {"gain", c.gain},
                          {"pitch", c.pitch},
                          {"voices", c.voices},
                          {"duck", c.duck}});
}

void RecordingAudio::PlayMusic(const std::string& clip, float volume) {
    trace_.Emit("music", {{"clip", clip}, {"volume", volume}});
}

void EmbeddedSocial::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHide) {
    // Set before the callback runs, so a callback that asks IsInitialized gets true; the Init
    // record likewise precedes whatever the callback logs.
    initialized_ = true;
    onHide_ = std::move(onHide);
    Write(Json{{"call", "Init"}}.dump());
    if (onInitComplete)
        onInitComplete();
}

void EmbeddedSocial::ActivateApp() {
    Write(Json{{"call", "ActivateApp"}}.dump());
}

void EmbeddedSocial::LogAppEvent(const std::string& name, std::optional<float> value,
                                 const std::map<std::string, int>& parameters) {
    Json j{{"call", "LogAppEvent"}, {"name", name}};
    // A missing value is written as null, distinct from 0. A float is widened to double, so 0.1f
    // is written as 0.10000000149011612.
    j["valueToSum"] = value ? Json(*value) : Json(nullptr);
    // Starts as an object so that an empty map gives {} and not null.
    Json params = Json::object();
    for (const auto& [k, v] : parameters)
        params[k] = v;
    j["parameters"] = params;
    Write(j.dump());
}

// Passes the flag on unchanged and records nothing; without a handler from Init it does nothing.
void EmbeddedSocial::SetGameShown(bool shown) {
    if (onHide_)
        onHide_(shown);
}

void EmbeddedSocial::Write(const std::string& line) {
    const std::string folder = storage_.dataFolder() + "/events";
    // Done before every append, so no earlier call has to prepare the folder.
    storage_.CreateFolder(folder);
    storage_.AppendLine(folder + "/social.jsonl", line);
    // Parsed back so the trace receives structured fields, not one quoted string.
    trace_.Emit("social", Json::parse(line));
}

static const char* StatusName(ProgressionStatus s) {
    switch (s) {
        case ProgressionStatus::Start:
            return "Start";
        case ProgressionStatus::Complete:
            return "Complete";
        case ProgressionStatus::Fail:
            return "Fail";
    }
    return "Unknown";
}

void EmbeddedAnalytics::Initialize() {
    Write(Json{{"call", "Initialize"}}.dump());
}

// Start with "level_3" gives {"call":"ProgressionEvent","status":"Start","progression":"level_3"}.
void EmbeddedAnalytics::ProgressionEvent(ProgressionStatus status, const std::string& progression) {
    Write(Json{
        {"call", "ProgressionEvent"}, {"status", StatusName(status)}, {"progression", progression}}
              .dump());
}

void EmbeddedAnalytics::DesignEvent(const std::string& eventId, std::optional<float> value) {
    Json j{{"call", "DesignEvent"}, {"eventId", eventId}};
    j["value"] = value ? Json(*value) : Json(nullptr);
    Write(j.dump());
}

void EmbeddedAnalytics::Write(const std::string& line) {
    const std::string folder = storage_.dataFolder() + "/events";
    storage_.CreateFolder(folder);
    storage_.AppendLine(folder + "/analytics.jsonl", line);
    trace_.Emit("analytics", Json::parse(line));
}

}  // namespace cf
