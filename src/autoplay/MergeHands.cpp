/*
 * Plays the merge board by dragging one bot onto another of the same type and level, then presses
 * the button that starts the fight. Each Act call advances a small state machine by one frame:
 * Choose finds a pair, Drag carries it, Check reads the result and returns to Choose, until no
 * pair is left and Fight follows. wait_ holds the machine still between steps, and failed_ keeps
 * pairs that did not work from being chosen forever.
 */
#include "autoplay/MergeHands.h"

#include <algorithm>

#include "autoplay/Finger.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "merge/GridPoint.h"
#include "merge/GridSetting.h"
#include "merge/MergeSetting.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Screen.h"

namespace cf {

namespace {

constexpr int kSettleFrames = 100;  // the survivors walk onto their cells first
constexpr int kDragFrames = 12;
// Frames the game gets after the release before the target cell is read.
constexpr int kCheckFrames = 30;

}  // namespace

// failed_ holds cell addresses, which mean nothing on another level's grid, so it is emptied along
// with the rest.
void MergeHands::Reset() {
    step_ = Step::Settle;
    wait_ = kSettleFrames;
    merges_ = 0;
    failed_.clear();
    from_ = to_ = nullptr;
}

// Gives the cell's pixel position, or false with out untouched when there is no camera or the
// point has no positive depth or lies off the screen.
bool MergeHands::ScreenPoint(const GridPoint& cell, Vec2& out) const {
    Camera* cam = Camera::main();
    if (!cam)
        return false;
    const Vec3 p = cam->WorldToScreenPoint(cell.transform().position());
    if (p.z <= 0 || p.x < 0 || p.y < 0 || p.x > static_cast<float>(Screen::Width()) ||
        p.y > static_cast<float>(Screen::Height()))
        return false;
    out = Vec2(p.x, p.y);
    return true;
}

// Returns true once the fight button has been clicked, and false while there is still work or no
// board to work on.
bool MergeHands::Act(Engine& engine, Finger& finger) {
    GameManager* gm = GameManager::Instance();
    MergeSetting* board = gm ? gm->MergeSetting.get() : nullptr;
    GridSetting* grid = board ? board->PlayerGridSetting.get() : nullptr;
    if (!board || !grid)
        return false;
    if (wait_ > 0) {
        --wait_;
        return step_ == Step::Done;
    }
    switch (step_) {
        case Step::Settle:
            step_ = Step::Choose;
            break;
        case Step::Choose: {
            // Lowest levels first: their merges make the pairs of the next level.
            const GridPoint* bestA = nullptr;
            const GridPoint* bestB = nullptr;
            int bestLevel = 1 << 30;
            for (const auto& a : grid->CountGridPoint) {
                if (!a || !a->botThisPoint)
                    continue;
                // Both orders of a pair come up and are remembered separately, so a drag that
                // failed from a to b may still be tried from b to a.
                for (const auto& b : grid->CountGridPoint) {
                    if (!b || b.get() == a.get() || !b->botThisPoint)
                        continue;
                    const Bot& x = *a->botThisPoint;
                    const Bot& y = *b->botThisPoint;
                    const auto& chain = x.typeBot == TypeBot::Shoot ? board->charactersShooterLvlUp
                                                                    : board->charactersFighterLvlUp;
                    // The last level of a chain has nothing to become: with three entries, levels
                    // 0 and 1 can merge but 2 cannot. The last test keeps the first pair found at
                    // the lowest level.
                    if (x.typeBot != y.typeBot || x.mergeLevel != y.mergeLevel ||
                        static_cast<size_t>(x.mergeLevel) + 1 >= chain.size() ||
                        failed_.count({a.get(), b.get()}) || x.mergeLevel >= bestLevel)
                        continue;
                    bestA = a.get();
                    bestB = b.get();
                    bestLevel = x.mergeLevel;
                }
            }
            // A pair that cannot be reached on the screen is set aside and the next call chooses
            // again; only when no pair is left does the fight begin.
            if (!bestA || !ScreenPoint(*bestA, fromPx_) || !ScreenPoint(*bestB, toPx_)) {
                if (bestA)
                    failed_.insert({bestA, bestB});
                else
                    step_ = Step::Fight;
                break;
            }
            from_ = bestA;
            to_ = bestB;
            expectLevel_ = bestLevel + 1;
            finger.Press(engine, fromPx_);
            dragFrame_ = 0;
            step_ = Step::Drag;
            break;
        }
        case Step::Drag: {
            ++dragFrame_;
            // Frame 6 is halfway and frame 12 is on the target. The finger then rests there until
            // it lifts on frame 15.
            const float t = std::min(1.0f, static_cast<float>(dragFrame_) / kDragFrames);
            finger.MoveTo(engine, fromPx_ + (toPx_ - fromPx_) * t);
            if (dragFrame_ > kDragFrames + 2) {
                finger.Release(engine);
                step_ = Step::Check;
                wait_ = kCheckFrames;
            }
            break;
        }
        case Step::Check: {
            bool merged = false;
            // The target is looked up by address among the present cells, so to_ itself is never
            // dereferenced; a cell that is gone counts as a failed merge.
            for (const auto& c : grid->CountGridPoint)
                if (c.get() == to_ && c->botThisPoint &&
                    c->botThisPoint->mergeLevel == expectLevel_)
                    merged = true;
            if (merged)
                ++merges_;
            else
                failed_.insert({from_, to_});
            step_ = Step::Choose;
            break;
        }
        case Step::Fight: {
            GameUI* ui = GameUI::Instance();
            GameObject* b = ui && ui->Buttons.size() > 3 ? ui->Buttons[3].get() : nullptr;
            Button* button = b ? b->GetComponent<Button>() : nullptr;
            // The step ends only when the click is accepted; otherwise it is tried again after ten
            // frames of waiting.
            if (button && b->activeInHierarchy() && Engine::Current().input.Click(*button))
                step_ = Step::Done;
            else
                wait_ = 10;
            break;
        }
        case Step::Done:
            break;
    }
    return step_ == Step::Done;
}

}  // namespace cf
