// The window and the pictures in a build without the window backends: the headless game, its
// tests and tools link this instead of SDL, GL and the PNG code, and every picture is refused
// with the reason.
#include <memory>
#include <string>

#include "platform/gles/PngFile.h"
#include "platform/sdl/WindowApp.h"

namespace cf {

namespace {
constexpr const char* kNoWindow = "this build has no window backends";
}

struct GameWindow::Impl {};
struct ShotRenderer::Impl {};

std::unique_ptr<GameWindow> GameWindow::Open(const WindowOptions&, std::string& why) {
    why = kNoWindow;
    return nullptr;
}

GameWindow::GameWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GameWindow::~GameWindow() = default;

bool GameWindow::Run(Engine&, std::shared_ptr<void>) {
    return false;
}

std::unique_ptr<ShotRenderer> ShotRenderer::Open(std::string& why) {
    why = kNoWindow;
    return nullptr;
}

ShotRenderer::ShotRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ShotRenderer::~ShotRenderer() = default;

bool ShotRenderer::Render(Engine&, RgbaImage&, std::string& why) {
    why = kNoWindow;
    return false;
}

bool ShotRenderer::Draw(Engine&, std::string& why) {
    why = kNoWindow;
    return false;
}

RenderStats ShotRenderer::stats() const {
    return {};
}

bool WritePng(const std::string&, const RgbaImage&) {
    return false;
}

bool ReadPng(const std::string&, RgbaImage&) {
    return false;
}

}  // namespace cf
