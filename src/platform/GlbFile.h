#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cf {

class AssetFiles;

// The checks a glTF binary (.glb) passes before the glTF parser sees it: its container whole
// and within the file, its JSON part small and shallow (the parser recurses once per level of
// nesting), everything in one file (no outside URIs), and every buffer view and accessor
// inside the bytes that hold it, so that no count in the JSON can make the reader look past
// the file or allocate more than the file could fill.
class GlbFile {
  public:
    // The largest shipped model is about a tenth of a megabyte and its JSON 23 KB, nested 6
    // deep; these leave room for far richer models and none for a file that is not one.
    static constexpr std::size_t kMaxBytes = 8u << 20;
    static constexpr std::size_t kMaxJsonBytes = 1u << 20;
    static constexpr int kMaxJsonDepth = 64;

    // Reads a regular file of the assets of at most kMaxBytes.
    static bool Read(const AssetFiles& assets, const std::string& path,
                     std::vector<unsigned char>& bytes, std::string& error);
    // False with the reason for bytes that are not a .glb this game reads safely.
    static bool Check(const std::vector<unsigned char>& bytes, std::string& error);
    // How deep the arrays and objects of JSON text nest, brackets inside strings not counted;
    // counting stops past `limit`, so the answer is at most limit + 1.
    static int JsonDepth(std::string_view json, int limit);
};

}  // namespace cf
