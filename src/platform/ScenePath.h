#pragma once
#include <string>

namespace cf {

class GameObject;
class Scene;

// An object's address in the scene: names from the root joined by "/", with "[k]" after a name
// that several siblings share (k counts them from 0 in hierarchy order), so
// "Level/Track/Coin[3]" is the fourth coin of the track. Objects being destroyed are not
// counted. Recordings and scene dumps name objects this way.
class ScenePath {
  public:
    static std::string Of(const GameObject& object);

    // While one lives, the scene's roots are listed once and each object's path is worked out
    // once, not on every call: for a walk (a dump, a digest) that names many objects, often
    // the same ones. The scene must not change meanwhile.
    class Batch {
      public:
        explicit Batch(const Scene& scene);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        bool owner_ = false;
    };
    // The live object at path, or none.
    static GameObject* Find(const Scene& scene, const std::string& path);
};

}  // namespace cf
