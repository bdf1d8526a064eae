#pragma once
#include "content/ErrorSink.h"
#include "content/ObjectNode.h"
#include "platform/ArtCatalog.h"

namespace cf {

// Checks the mesh, material and animation-clip names written in the data against the art
// catalogue, each where it was written (a placed template's names once, in its own file).
class ArtReferences {
  public:
    ArtReferences(const ArtCatalog& art, ErrorSink& errors) : art_(art), errors_(errors) {}
    void Check(const ObjectNode& node);

  private:
    void CheckComponent(const ComponentData& c);
    void Mesh(const FieldValue& f);
    void Material(const nlohmann::ordered_json& m, const SourceLoc& at);

    const ArtCatalog& art_;
    ErrorSink& errors_;
};

}  // namespace cf
