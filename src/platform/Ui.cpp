// Field declarations and small operations of the UI, camera and audio components.
#include <cmath>

#include "platform/Audio.h"
#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Joystick.h"
#include "platform/Math3D.h"
#include "platform/RectTransform.h"
#include "platform/Text.h"

namespace cf {

void RectTransform::Describe(Fields<RectTransform>& f) {
    f.Field("sizeDelta", &RectTransform::sizeDelta, "Width and height in canvas units.")
        .Field("anchor", &RectTransform::anchor,
               "Canvas point (0..1 per axis) a top rectangle keeps to on other screen shapes; "
               "below 0: the edge of its third.");
}

void Text::SetText(const std::string& value) {
    // Code may set the same label repeatedly; only a real change reaches the trace.
    if (value == text_)
        return;
    text_ = value;
    // Without a current engine the text is still stored, just not traced.
    if (Engine::HasCurrent())
        Engine::Current().trace.Emit("hud_label", {{"object", gameObject().name}, {"text", text_}});
}

void Text::Describe(Fields<Text>& f) {
    // Bound to text_ itself, not to SetText, where the trace line is made.
    f.Field("text", &Text::text_, "The label's text.")
        .Field("color", &Text::color, "Tint of the letters, RGBA 0..1; the alpha fades it.");
}

void InputField::Describe(Fields<InputField>& f) {
    f.Field("text", &InputField::text, "The typed text.");
}

void Image::Describe(Fields<Image>& f) {
    f.Field("sprite", &Image::sprite, "Name of the picture drawn.")
        .Field("color", &Image::color, "Tint, RGBA 0..1.")
        .Field("fillAmount", &Image::fillAmount, "Part of the image drawn, 0..1.");
}

// True means the click was taken, even if its list is empty or a target is missing. The trace line
// comes before the handlers, so whatever they emit follows it.
bool Button::Click() {
    if (!interactable || !isActiveAndEnabled())
        return false;
    Engine::Current().trace.Emit("button", {{"object", gameObject().name}});
    Run(onClick, "Button " + gameObject().name);
    return true;
}

void Button::Run(const std::vector<Action>& list, const std::string& caller) {
    // Copy: a handler may respawn the level and with it this list's targets.
    const std::vector<Action> actions = list;
    for (const Action& a : actions) {
        GameObject* target = a.target.get();
        if (!target)
            continue;
        // Only the first behaviour whose type name matches exactly is called. A missing method is
        // logged and the remaining actions still run; a target without such a component is passed
        // over silently.
        for (auto* b : target->GetComponents<Behaviour>()) {
            if (b->TypeName() != a.component)
                continue;
            if (!b->CallMethod(a.method))
                Engine::Current().log.Write(caller + ": " + a.component + " has no method " +
                                            a.method);
            // Leaves the loop straight after the call, so the component list is not walked further
            // once a handler may have changed the scene.
            break;
        }
    }
}

void Button::Describe(Fields<Button>& f) {
    f.Field("onClick", &Button::onClick,
            "Calls of a click: {\"target\": object, \"component\": type, \"method\": name}.")
        .Field("interactable", &Button::interactable, "Whether the button takes clicks.");
}

void Canvas::Describe(Fields<Canvas>& f) {
    f.Field("renderMode", &Canvas::renderMode, "Overlay, through a camera, or in the world.")
        .Field("worldCamera", &Canvas::worldCamera, "Camera of the camera mode.")
        .Field("planeDistance", &Canvas::planeDistance,
               "Distance of the canvas plane before the camera.");
}

// Each axis is limited by itself, so a full diagonal (1, 1) stays as it is, longer than 1.
void Joystick::SetAxes(float h, float v) {
    horizontal_ = math::Clamp(h, -1, 1);
    vertical_ = math::Clamp(v, -1, 1);
}

void Joystick::Describe(Fields<Joystick>& f) {
    f.State("Horizontal", &Joystick::horizontal_, "Horizontal axis, -1..1.")
        .State("Vertical", &Joystick::vertical_, "Vertical axis, -1..1.");
}

int Camera::pixelWidth() const {
    return Engine::Current().screen.width;
}
int Camera::pixelHeight() const {
    return Engine::Current().screen.height;
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    const Transform& t = transform();
    const Vec3 p = glm::inverse(t.rotation()) * (world - t.position());
    const float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
    const float tanHalf = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
    // A screen without height gets a square aspect instead of a division by zero.
    const float aspect = h > 0 ? w / h : 1;
    // A point in the camera's own plane has no projection, so the screen centre stands in for one.
    if (std::fabs(p.z) < 1e-6f)
        return Vec3(w * 0.5f, h * 0.5f, p.z);
    const float nx = p.x / (p.z * tanHalf * aspect);
    const float ny = p.y / (p.z * tanHalf);
    return Vec3((nx + 1) * 0.5f * w, (ny + 1) * 0.5f * h, p.z);
}

// Reverses WorldToScreenPoint: pixel (750, 250) of that 1000x500 screen gives the local direction
// (1, 0, 1), 45 degrees to the right. The z of s is not used.
Ray Camera::ScreenPointToRay(const Vec3& s) const {
    const Transform& t = transform();
    const float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
    const float tanHalf = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
    const float aspect = h > 0 ? w / h : 1;
    const float nx = w > 0 ? s.x / w * 2 - 1 : 0;
    const float ny = h > 0 ? s.y / h * 2 - 1 : 0;
    const Vec3 local(nx * tanHalf * aspect, ny * tanHalf, 1);
    const Vec3 dir = glm::normalize(t.rotation() * local);
    // The start lies nearClipPlane along the ray itself, measured from the camera's position.
    return Ray{t.position() + dir * nearClipPlane, dir};
}

// The first enabled camera tagged MainCamera, searched for anew on each call; null when there is
// none, so callers have to test it.
Camera* Camera::main() {
    for (Camera* c : Engine::Current().scene.FindAll<Camera>())
        if (c->enabled() && c->CompareTag("MainCamera"))
            return c;
    return nullptr;
}

void Camera::Describe(Fields<Camera>& f) {
    f.Field("fieldOfView", &Camera::fieldOfView, "Vertical field of view in degrees.")
        .Field("nearClipPlane", &Camera::nearClipPlane, "Nearest distance drawn.")
        .Field("farClipPlane", &Camera::farClipPlane, "Farthest distance drawn.");
}

// Declares no fields: the component has nothing for data to set.
void AudioListener::Describe(Fields<AudioListener>&) {}

void AudioSource::Describe(Fields<AudioSource>& f) {
    f.Field("clip", &AudioSource::clip, "File under assets/audio/.")
        .Field("mute", &AudioSource::mute, "Silenced.");
}

}  // namespace cf
