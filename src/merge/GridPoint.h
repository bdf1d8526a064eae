#pragma once
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/SpriteRenderer.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;
class Bot;
class GameObject;

// One cell of a grid: the bot standing on it, its floor sprite and its hint light.
class GridPoint : public Behaviour {
  public:
    Ref<Bot> botThisPoint;
    Ref<SpriteRenderer> spriteRenderer;
    std::vector<Color> colorSprite;
    Ref<GameObject> fxLighting;

    // Takes the bot off the cell, handing it to the grid; none on a free cell.
    Bot* GetBot();
    // Stands the bot exactly on the cell at once.
    void SetBot(Bot* bot);
    void SelectColorGridPoint(int index);
    void ActiveLightingFx(bool value);

    static void Describe(Fields<GridPoint>& f);
};

}  // namespace cf
