#include "core/CheatPanel.h"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <optional>

#include "core/GameCore.h"
#include "core/GameInput.h"
#include "core/GameUI.h"
#include "persistence/GameData.h"
#include "platform/ComponentRegistry.h"
#include "platform/Debug.h"
#include "platform/Engine.h"
#include "platform/Time.h"

namespace cf {

namespace {
// A decimal integer with an optional sign and surrounding white space, within 32 bits.
std::optional<int> ParseLevel(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    // One sign only: from_chars would take the '-' of "+-7" as the number's own.
    if (b < e && text[b] == '+' && ++b < e && text[b] == '-')
        return std::nullopt;
    if (b == e)
        return std::nullopt;
    int value = 0;
    const auto r = std::from_chars(text.data() + b, text.data() + e, value);
    if (r.ec != std::errc() || r.ptr != text.data() + e)
        return std::nullopt;
    return value;
}
}  // namespace

CheatPanel::CheatPanel() {
    RegisterMethod("ChangeLvl", [this] { ChangeLvl(); });
    RegisterMethod("AddCoins", [this] { AddCoins(); });
}

void CheatPanel::Awake() {
    Engine::Current().debugPanelInput = [this](const std::string& text) {
        if (inputField)
            inputField->text = text;
    };
}

void CheatPanel::OnDestroy() {
    Engine::Current().debugPanelInput = nullptr;
}

void CheatPanel::ChangeLvl() {
    const std::string text = inputField ? inputField->text : "";
    const std::optional<int> n = ParseLevel(text);
    if (!n) {
        Debug::Log(fmt::format("Not a level number: \"{}\"", text));
        return;
    }
    GameData* data = GameData::Instance();
    if (!data)
        return;
    const int count = static_cast<int>(data->levelsPrefab.size());
    if (count == 0) {
        Debug::Log("No level templates to jump to");
        return;
    }
    data->Level(*n);
    // The remainder keeps the sign of n; a negative one is brought into range so the index is
    // always a valid template.
    int m = *n % count;
    if (m < 0)
        m += count;
    if (m == 0)
        m = count;
    if (GameInput* input = GameInput::Instance())
        input->DeactivateController();
    GameUI* ui = GameUI::Instance();
    if (ui) {
        ui->ActiveButton(0, true);
        ui->ActiveButton(1, false);
        ui->ActiveButton(2, false);
        ui->ActiveButton(3, false);
        ui->StopAnimationMergeTutorial();
        ui->StopAllCoroutines();
    }
    data->LevelNumPrefabs(m - 1);
    // A jump made while the runner hint paused the game must not leave it paused.
    Time::SetTimeScale(1);
    if (GameCore* core = GameCore::Instance())
        core->SpawnLocation();
}

void CheatPanel::AddCoins() {
    if (GameUI* ui = GameUI::Instance())
        ui->AddCoins(100);
}

void CheatPanel::Describe(Fields<CheatPanel>& f) {
    f.Field("inputField", &CheatPanel::inputField, "Where the tester types the level number.")
        .Required();
}

}  // namespace cf
