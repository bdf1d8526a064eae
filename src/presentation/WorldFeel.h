#pragma once
#include <string>

#include "platform/Types.h"

namespace cf {

// The world's answers to the moments of play that are look alone: camera shakes, hit sparks,
// kill bursts and the victory's fireworks. Nothing here draws from the game's random source or
// touches an object of the scene, so a seeded game plays the same with them.
class WorldFeel {
  public:
    // The moments that shake, as the art catalogue's "shakes" table names them.
    static inline const std::string TrapKill = "trap_kill";
    static inline const std::string WallBreak = "wall_break";
    static inline const std::string HeavyHit = "heavy_hit";

    // Asks the camera for the moment's shake; false when none is asked: the table has no such
    // moment, the player wants reduced motion, or a shake is running or ended too recently.
    static bool Shake(const std::string& moment);
    // A battle hit of this much damage on a figure standing at `feet`: a spark at its chest,
    // and a shake when the hit is heavy.
    static void BattleHit(const Vec3& feet, int damage);
    // A figure killed (by a trap or in the battle), standing at `feet`.
    static void Kill(const Vec3& feet);
    // Shells bursting high in the sky the camera looks at, timed with the fireworks' sound.
    static void Fireworks();
    // Whether a figure may flash when hit: not while the player wants reduced motion.
    static bool FlashAllowed();

    static constexpr float kChest = 1.1f;
    // How far from the camera the shells burst, and how far a burst's stars reach from its
    // centre (their spread and size as the world's look draws them).
    static constexpr float kShellDistance = 40.0f;
    static constexpr float kShellReach = 4.8f;
    // How much of a burst's reach stays below the HUD's top bar, its centre lowest.
    static constexpr float kShellBelowBar = 0.5f;
};

}  // namespace cf
