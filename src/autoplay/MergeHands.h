#pragma once
#include <set>
#include <utility>

#include "platform/Types.h"

namespace cf {

class Engine;
class Finger;
class Bot;
class GridPoint;

// Works the merge board: drags one of each pair of equal fighters onto the other until no
// pair is left, then presses fight.
class MergeHands {
  public:
    void Reset();
    // True once fight has been pressed.
    bool Act(Engine& engine, Finger& finger);
    int merges() const { return merges_; }

  private:
    enum class Step { Settle, Choose, Drag, Check, Fight, Done };

    bool ScreenPoint(const GridPoint& cell, Vec2& out) const;

    Step step_ = Step::Settle;
    int wait_ = 0;
    int dragFrame_ = 0;
    int merges_ = 0;
    const GridPoint* from_ = nullptr;
    const GridPoint* to_ = nullptr;
    int expectLevel_ = 0;
    Vec2 fromPx_ = Vec2(0), toPx_ = Vec2(0);
    std::set<std::pair<const GridPoint*, const GridPoint*>> failed_;
};

}  // namespace cf
