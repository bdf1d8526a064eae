/*
 * Checks, reads and writes the JSON form of a sound clip. Check reports problems by their path
 * within the clip and carries on, so one pass can show several; only a value that is no object
 * stops it early. Read reports nothing: it fills absent keys with defaults and relies on Check for
 * types and ranges, as a gain given as a string would make it throw.
 */
#include "platform/AudioClip.h"

namespace cf {

namespace {

// Both bounds count as inside. The type test must come first, because get<double> throws on a
// value such as a string.
bool Number(const Json& j, double lo, double hi) {
    return j.is_number() && detail::FitsFloat(j) && j.get<double>() >= lo && j.get<double>() <= hi;
}

}  // namespace

void Codec<AudioClip>::Check(const Json& j, ValidateContext& c) {
    if (!j.is_object()) {
        c.Error("", "expected a clip {\"name\": ..., \"file\": ...}");
        return;
    }
    // Read passes over keys it does not know, so without this a misspelt "voices" would quietly
    // leave the default of 4.
    for (const auto& [k, v] : j.items())
        if (k != "name" && k != "file" && k != "gain" && k != "pitch" && k != "voices" &&
            k != "streak" && k != "duck")
            c.Error("/" + k, "unknown key");
    // On a const Json, operator[] requires the key to exist, so contains guards each lookup here
    // and below.
    for (const char* k : {"name", "file"})
        if (!j.contains(k) || !j[k].is_string() || j[k].get<std::string>().empty())
            c.Error(std::string("/") + k, "expected a non-empty string");
    // A file that is missing or no string was reported above. The ".." test looks at the text
    // anywhere in the name, so "a..b.wav" is refused too.
    if (j.contains("file") && j["file"].is_string()) {
        const std::string file = j["file"].get<std::string>();
        // Clips are files of the audio folder itself.
        if (file.find('/') != std::string::npos || file.find('\\') != std::string::npos ||
            file.find("..") != std::string::npos)
            c.Error("/file", "expected a file name of the audio folder, without a folder");
    }
    if (j.contains("gain") && !Number(j["gain"], 0, AudioClip::kMaxGain))
        c.Error("/gain", fmt::format("expected a gain from 0 to {}", AudioClip::kMaxGain));
    if (j.contains("pitch")) {
        const Json& p = j["pitch"];
        // The array test comes first so that p[0] and p[1] exist. [1, 1] passes as a fixed pitch,
        // while [1.2, 0.9] fails for its order.
        if (!detail::IsNumberArray(p, 2, 2) || !Number(p[0], 0.25, 4) || !Number(p[1], 0.25, 4) ||
            p[0].get<double>() > p[1].get<double>())
            c.Error("/pitch", "expected [lowest, highest], each from 0.25 to 4, lowest first");
    }
    if (j.contains("voices") &&
        (!j["voices"].is_number_integer() || !Number(j["voices"], 1, AudioClip::kMaxVoices)))
        c.Error("/voices", fmt::format("expected 1 to {} voices", AudioClip::kMaxVoices));
    if (j.contains("streak")) {
        const Json& s = j["streak"];
        if (!s.is_object()) {
            c.Error("/streak", "expected {\"step\": semitones, \"seconds\": ..., \"steps\": ...}");
        } else {
            for (const auto& [k, v] : s.items())
                if (k != "step" && k != "seconds" && k != "steps")
                    c.Error("/streak/" + k, "unknown key");
            // A streak may be left out, but once given it needs all three of its keys.
            if (!s.contains("step") || !Number(s["step"], -12, 12))
                c.Error("/streak/step", "expected semitones from -12 to 12");
            if (!s.contains("seconds") || !Number(s["seconds"], 0, 10))
                c.Error("/streak/seconds", "expected seconds from 0 to 10");
            if (!s.contains("steps") || !s["steps"].is_number_integer() ||
                !Number(s["steps"], 0, 24))
                c.Error("/streak/steps", "expected 0 to 24 steps");
        }
    }
    if (j.contains("duck") && !j["duck"].is_boolean())
        c.Error("/duck", "expected true or false");
}

void Codec<AudioClip>::Read(const Json& j, AudioClip& m, SpawnContext&, const std::string&) {
    // Without this reset, a clip with no "pitch" or "streak" would keep the values m held before.
    m = AudioClip{};
    if (!j.is_object())
        return;
    m.name = j.value("name", "");
    m.file = j.value("file", "");
    // The fallbacks here and below repeat the defaults of AudioClip's fields, so the two must
    // change together.
    m.gain = j.value("gain", 1.0f);
    if (auto it = j.find("pitch"); it != j.end() && it->is_array() && it->size() == 2) {
        m.pitchMin = (*it)[0].get<float>();
        m.pitchMax = (*it)[1].get<float>();
    }
    m.voices = j.value("voices", 4);
    if (auto it = j.find("streak"); it != j.end() && it->is_object()) {
        m.streakStep = it->value("step", 0.0f);
        m.streakSeconds = it->value("seconds", 0.0f);
        m.streakSteps = it->value("steps", 0);
    }
    m.duck = j.value("duck", false);
}

// Two bare numbers in braces become an array, as "pitch" needs, and pairs led by a string become
// an object. A clip without a streak is written with one of zeros, which Check accepts.
Json Codec<AudioClip>::Write(const AudioClip& m) {
    return Json{{"name", m.name},
                {"file", m.file},
                {"gain", m.gain},
                {"pitch", {m.pitchMin, m.pitchMax}},
                {"voices", m.voices},
                {"streak",
                 {{"step", m.streakStep}, {"seconds", m.streakSeconds}, {"steps", m.streakSteps}}},
                {"duck", m.duck}};
}

}  // namespace cf
