#include "platform/imgui/DebugPanel.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/Behaviour.h"
#include "platform/Engine.h"

namespace cf {

std::unique_ptr<DebugPanel> DebugPanel::Create(SDL_Window* window, void* glContext,
                                               std::string& why) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written into the working folder
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext)) {
        why = "ImGui could not take the SDL window";
        ImGui::DestroyContext();
        return nullptr;
    }
    if (!ImGui_ImplOpenGL3_Init("#version 300 es")) {
        why = "ImGui could not draw with OpenGL ES 3.0";
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        return nullptr;
    }
    return std::unique_ptr<DebugPanel>(new DebugPanel());
}

DebugPanel::~DebugPanel() {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

bool DebugPanel::Handle(const SDL_Event& event) {
    ImGui_ImplSDL2_ProcessEvent(&event);
    const ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
        // Only presses are kept from the game: a drag the game owns still ends in the game.
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL:
            return io.WantCaptureMouse;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            return io.WantCaptureKeyboard;
        default:
            return false;
    }
}

void DebugPanel::Draw(Engine& engine) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // Folded in the bottom-left corner of the safe area at first, so it hides nothing until
    // asked for. The insets are in pixels, the panel's positions in window points.
    const ImGuiIO& io = ImGui::GetIO();
    const Screen::Insets& insets = engine.screen.insets;
    const float left =
        static_cast<float>(insets.left) / std::max(io.DisplayFramebufferScale.x, 1e-3f);
    const float bottom =
        static_cast<float>(insets.bottom) / std::max(io.DisplayFramebufferScale.y, 1e-3f);
    ImGui::SetNextWindowPos(ImVec2(8 + left, io.DisplaySize.y - 8 - bottom), ImGuiCond_FirstUseEver,
                            ImVec2(0, 1));
    ImGui::SetNextWindowCollapsed(true, ImGuiCond_FirstUseEver);
    const bool open = ImGui::Begin("Debug", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    // Unfolding grows it downwards, from the corner past the screen's bottom: it is lifted to
    // stay whole above the safe area's bottom edge.
    const float lowest = io.DisplaySize.y - 8 - bottom - ImGui::GetWindowSize().y;
    if (ImGui::GetWindowPos().y > lowest)
        ImGui::SetWindowPos(ImVec2(ImGui::GetWindowPos().x, std::max(lowest, 0.0f)));
    if (open) {
        ImGui::SetNextItemWidth(160);
        bool submit =
            ImGui::InputText("##text", text_, sizeof text_, ImGuiInputTextFlags_EnterReturnsTrue);
        ImGui::SameLine();
        submit |= ImGui::Button("Send");
        if (submit) {
            const std::string text = text_;
            if (engine.debugPanelInput) {
                engine.input.Note("debug " + text);
                engine.debugPanelInput(text);
                status_ = "Sent \"" + text + "\"";
            } else {
                status_ = "No debug panel in this scene";
            }
            text_[0] = 0;
            ImGui::SetKeyboardFocusHere(-1);  // ready for the next line
        }
        // The tester's two operations, on the scene's panel behaviour by name: the platform
        // knows no game types.
        for (const auto& [label, method] :
             {std::pair{"Jump to level", "ChangeLvl"}, std::pair{"+100 money", "AddCoins"}}) {
            if (std::string(method) != "ChangeLvl")
                ImGui::SameLine();
            if (!ImGui::Button(label))
                continue;
            // A number typed but not sent yet is the one meant.
            if (std::string(method) == "ChangeLvl" && text_[0] && engine.debugPanelInput) {
                engine.input.Note(std::string("debug ") + text_);
                engine.debugPanelInput(text_);
                text_[0] = 0;
            }
            Behaviour* panel = nullptr;
            for (Behaviour* b : engine.scene.FindAll<Behaviour>())
                if (b->TypeName() == "CheatPanel") {
                    panel = b;
                    break;
                }
            if (panel)
                engine.input.Note(std::string("call CheatPanel ") + method);
            status_ = panel && panel->CallMethod(method) ? std::string(label) + ": done"
                                                         : "No debug panel in this scene";
        }
        // A session a tester can send: it replays headless, frame for frame.
        if (saveSession_ && ImGui::Button("Save session (F9)"))
            status_ = saveSession_();
        // Wrapped near the buttons' width, so a long line (a file's name) keeps it on a phone.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 260);
        ImGui::TextUnformatted(status_.c_str());
        ImGui::PopTextWrapPos();
    }
    ImGui::End();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace cf
