// The models as the game reads them: the shipped ones are whole and fit the catalogue's rules,
// a file that is not a model is refused with a reason, and clips play as keyframes say.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AssetFolders.h"
#include "platform/ArtCatalog.h"
#include "platform/AssetFolder.h"
#include "platform/Json.h"
#include "platform/Model.h"

namespace cf {
namespace {

std::vector<unsigned char> Bytes(const std::string& path) {
    const std::string text = test::ReadFile(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

const std::string kModels = std::string(CROWDFORGE_TEST_ASSETS) + "/models/";

class ShippedModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        e_.log.SetEcho(false);
        ASSERT_TRUE(test::LoadShippedAssets(e_));
    }
    const ArtCatalog& art() const { return e_.templates.art(); }
    Engine e_;
};

// Every figure the data names can play every state's clip and carry its parts; every model has
// triangles whose indices stay inside it.
TEST_F(ShippedModelTest, FiguresHaveTheJointsAndClipsTheCatalogueCountsOn) {
    const char* const figures[] = {"fighter_body",   "fighter_body_4", "shooter_body",
                                   "shooter_body_2", "thor_body",      "caesar_body",
                                   "spectator_body"};
    const char* const states[] = {"Idle",  "Run",    "Fight",   "Death",  "Victory",
                                  "Sleep", "Boxing", "Lifting", "Dancing"};
    for (const char* name : figures) {
        SCOPED_TRACE(name);
        const ArtCatalog::Mesh* mesh = art().FindMesh(name);
        ASSERT_TRUE(mesh && mesh->loaded);
        const Model& m = *mesh->loaded;
        ASSERT_TRUE(m.skinned());
        EXPECT_GE(m.FindJoint(art().figure().centreJoint), 0);
        for (const std::string& held : art().figure().heldJoints)
            EXPECT_GE(m.FindJoint(held), 0) << held;
        for (const char* state : states) {
            const auto renamed = mesh->clips.find(state);
            const std::string clip = renamed == mesh->clips.end() ? state : renamed->second;
            const Model::Clip* c = m.FindClip(clip);
            ASSERT_NE(c, nullptr) << clip;
            EXPECT_GT(c->duration, 0) << clip;
        }
        for (size_t j = 0; j < m.joints.size(); ++j)
            EXPECT_LT(m.joints[j].parent, static_cast<int>(j));
        for (const Model::Vertex& v : m.vertices)
            ASSERT_LT(v.joints[0], m.joints.size());
    }
    for (const auto& model : art().models()) {
        ASSERT_FALSE(model->indices.empty());
        EXPECT_EQ(model->indices.size() % 3, 0u);
        for (const std::uint32_t i : model->indices)
            ASSERT_LT(i, model->vertices.size());
        EXPECT_GT(model->radius, 0);
    }
}

// Each merge level is bigger than the one below, so a stronger bot shows at a glance.
TEST_F(ShippedModelTest, EachMergeLevelIsDrawnLargerThanTheOneBelow) {
    for (const char* kind : {"fighter_body", "shooter_body"}) {
        float last = 0;
        for (int level = 0; level <= 4; ++level) {
            const std::string name =
                level == 0 ? kind : kind + std::string("_") + std::to_string(level);
            const ArtCatalog::Mesh* m = art().FindMesh(name);
            ASSERT_TRUE(m && m->loaded) << name;
            const float size = m->scale * m->loaded->radius;
            EXPECT_GT(size, last) << name;
            last = size;
        }
    }
}

TEST(ModelTest, ClipsInterpolateLoopAndHoldTheirEnd) {
    Model m;
    std::string error;
    ASSERT_TRUE(Model::FromGlb(Bytes(kModels + "fighter_0.glb"), m, error)) << error;
    const Model::Clip* run = m.FindClip("Run");
    const Model::Clip* death = m.FindClip("Death");
    ASSERT_TRUE(run && death);
    const int arm = m.FindJoint("arm_l");
    ASSERT_GE(arm, 0);
    std::vector<Mat4> a, b;
    auto same = [](const std::vector<Mat4>& x, const std::vector<Mat4>& y) {
        float most = 0;
        for (size_t i = 0; i < x.size(); ++i)
            for (int c = 0; c < 4; ++c)
                most = std::max(most, glm::length(x[i][c] - y[i][c]));
        return most < 1e-4f;
    };
    // A looping clip repeats after its length; a one-shot clip stays at its last pose.
    m.Pose(run, 0.2f, true, a);
    m.Pose(run, 0.2f + 3 * run->duration, true, b);
    EXPECT_TRUE(same(a, b));
    m.Pose(death, death->duration, false, a);
    m.Pose(death, death->duration + 5, false, b);
    EXPECT_TRUE(same(a, b));
    // Between keys the pose moves on smoothly: halfway between two close times lies between.
    m.Pose(run, 0.1f, true, a);
    m.Pose(run, 0.12f, true, b);
    std::vector<Mat4> mid;
    m.Pose(run, 0.11f, true, mid);
    const Vec3 pa(a[static_cast<size_t>(arm)] * Vec4(0, -0.6f, 0, 1));
    const Vec3 pb(b[static_cast<size_t>(arm)] * Vec4(0, -0.6f, 0, 1));
    const Vec3 pm(mid[static_cast<size_t>(arm)] * Vec4(0, -0.6f, 0, 1));
    EXPECT_LT(glm::length(pm - (pa + pb) * 0.5f), 0.01f);
    EXPECT_GT(glm::length(pa - pb), 1e-3f);
    // No clip: the rest pose, where every skinning matrix is the identity.
    std::vector<Mat4> skin;
    m.Pose(nullptr, 0, true, a);
    m.Skin(a, skin);
    for (const Mat4& s : skin)
        EXPECT_TRUE(same({s}, {Mat4(1)}));
}

// Bad files are refused with a reason, never read past their end.
TEST(ModelTest, AFileThatIsNotAWholeModelIsRefused) {
    const std::vector<unsigned char> good = Bytes(kModels + "coin.glb");
    std::uint32_t jsonLength = 0;
    std::memcpy(&jsonLength, good.data() + 12, 4);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases{{"empty", {}}, {"text", {'h', 'e', 'l', 'l', 'o'}}};
    cases.push_back({"cut short", std::vector<unsigned char>(good.begin(), good.begin() + 200)});
    cases.push_back({"binary cut off", std::vector<unsigned char>(
                                           good.begin(), good.begin() + 20 + jsonLength + 16)});
    // An index past the vertices: the first index of the coin's triangles made huge.
    {
        Model m;
        std::string error;
        ASSERT_TRUE(Model::FromGlb(good, m, error)) << error;
    }
    std::vector<unsigned char> indices = good;
    const std::string json(good.begin() + 20, good.begin() + 20 + jsonLength);
    const auto doc = nlohmann::json::parse(json);
    const int accessor = doc["meshes"][0]["primitives"][0]["indices"];
    const int view = doc["accessors"][accessor]["bufferView"];
    const size_t offset = doc["bufferViews"][view]["byteOffset"];
    const size_t binStart = 20 + jsonLength + 8;
    const std::uint32_t huge = 1u << 30;
    std::memcpy(indices.data() + binStart + offset, &huge, 4);
    cases.push_back({"index past the vertices", indices});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        std::string error;
        EXPECT_FALSE(Model::FromGlb(c.bytes, m, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(m.vertices.empty());
    }
}

// A .glb taken apart into its JSON and its binary chunk, to be changed and put back together.
struct GlbParts {
    nlohmann::json json;
    std::vector<unsigned char> bin;

    explicit GlbParts(const std::vector<unsigned char>& glb) {
        std::uint32_t jsonLength = 0, binLength = 0;
        std::memcpy(&jsonLength, glb.data() + 12, 4);
        json = nlohmann::json::parse(glb.begin() + 20, glb.begin() + 20 + jsonLength);
        std::memcpy(&binLength, glb.data() + 20 + jsonLength, 4);
        const auto binStart = glb.begin() + 28 + jsonLength;
        bin.assign(binStart, binStart + binLength);
    }
    // The JSON as given: text that json.dump() could not write (nesting 100,000 deep).
    static std::vector<unsigned char> Pack(std::string text, std::vector<unsigned char> bin) {
        text.resize((text.size() + 3) / 4 * 4, ' ');
        bin.resize((bin.size() + 3) / 4 * 4, 0);
        std::vector<unsigned char> out;
        auto word = [&](std::uint32_t w) {
            const auto* p = reinterpret_cast<const unsigned char*>(&w);
            out.insert(out.end(), p, p + 4);
        };
        word(0x46546C67);
        word(2);
        word(static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
        word(static_cast<std::uint32_t>(text.size()));
        word(0x4E4F534A);
        out.insert(out.end(), text.begin(), text.end());
        word(static_cast<std::uint32_t>(bin.size()));
        word(0x004E4942);
        out.insert(out.end(), bin.begin(), bin.end());
        return out;
    }
    std::vector<unsigned char> Pack() const { return Pack(json.dump(), bin); }
};

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// A model file is refused, with its reason, before anything in it is trusted: whatever it
// claims, the reader neither waits, recurses, opens another file, reads past the end nor
// allocates past what the file could hold.
TEST(ModelTest, AHostileModelFileIsRefusedWithItsReason) {
    const std::vector<unsigned char> coin = Bytes(kModels + "coin.glb");
    const GlbParts parts(coin);
    // The coin with one change to its JSON.
    auto edited = [&](const std::function<void(nlohmann::json&)>& edit) {
        GlbParts p = parts;
        edit(p.json);
        return p.Pack();
    };
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        const char* message;
    };
    const Case cases[] = {
        {"NestedDeepInExtras",
         [&](const std::string& path) {
             std::string text = parts.json.dump();
             text.pop_back();
             text += ",\"extras\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
             WriteBytes(path, GlbParts::Pack(text, parts.bin));
         },
         "its JSON nests deeper than 64 levels"},
        {"BufferFromAnotherFile",
         [&](const std::string& path) {
             WriteBytes(path, edited([](nlohmann::json& j) {
                            j["buffers"][0]["uri"] = "../../../../etc/passwd";
                        }));
         },
         "buffer 0 names an outside file (\"uri\")"},
        {"ImageFromAnotherFile",
         [&](const std::string& path) {
             WriteBytes(path, edited([](nlohmann::json& j) {
                            j["images"] = {{{"uri", "/etc/hostname"}}};
                        }));
         },
         "image 0 names an outside file (\"uri\")"},
        {"Fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "not a regular file: a FIFO"},
        {"Folder", [](const std::string& path) { std::filesystem::create_directory(path); },
         "not a regular file: a folder"},
        {"Oversize",
         [&](const std::string& path) {
             WriteBytes(path, coin);
             std::filesystem::resize_file(path, (8u << 20) + 1);
         },
         "larger than 8 MiB"},
        {"BinChunkCutShort",
         [&](const std::string& path) {
             std::vector<unsigned char> cut = coin;
             cut.resize(cut.size() - 64);
             WriteBytes(path, cut);
         },
         "cut short or padded"},
        {"BinChunkLongerThanTheFile",
         [&](const std::string& path) {
             // The header is mended to the file's size; the chunk still claims its old length.
             std::vector<unsigned char> cut = coin;
             cut.resize(cut.size() - 64);
             const auto size = static_cast<std::uint32_t>(cut.size());
             std::memcpy(cut.data() + 8, &size, 4);
             WriteBytes(path, cut);
         },
         "its BIN chunk does not fit the file"},
        {"BufferLargerThanItsChunk",
         [&](const std::string& path) {
             WriteBytes(
                 path, edited([](nlohmann::json& j) { j["buffers"][0]["byteLength"] = 1u << 30; }));
         },
         "buffer 0 claims 1073741824 bytes"},
        {"ViewPastItsBuffer",
         [&](const std::string& path) {
             WriteBytes(path, edited([](nlohmann::json& j) {
                            j["bufferViews"][0]["byteOffset"] = 4000000000u;
                        }));
         },
         "buffer view 0 reaches past the end of its buffer"},
        {"LyingAccessorCount",
         [&](const std::string& path) {
             WriteBytes(path, edited([](nlohmann::json& j) {
                            // Times 4 bytes overflows 32 bits: a wrapped sum would pass.
                            j["accessors"][0]["count"] = 0xFFFFFFFFu;
                        }));
         },
         "accessor 0 claims 4294967295 elements"},
        {"NegativeAccessorOffset",
         [&](const std::string& path) {
             WriteBytes(path,
                        edited([](nlohmann::json& j) { j["accessors"][0]["byteOffset"] = -8; }));
         },
         "accessor 0 has a byteOffset that is not a size"},
        {"VertexFarOff",
         [&](const std::string& path) {
             // The coin's first position: its sphere would have no finite size.
             GlbParts p = parts;
             const float far = 3e38f;
             std::memcpy(p.bin.data(), &far, 4);
             WriteBytes(path, p.Pack());
         },
         "a vertex lies more than 1000 from the model's origin"},
        {"OneMeshPlacedOverAndOver",
         [&](const std::string& path) {
             // A few bytes a node, each drawing the whole coin again.
             WriteBytes(path, edited([](nlohmann::json& j) {
                            nlohmann::json nodes = nlohmann::json::array(),
                                           roots = nlohmann::json::array();
                            for (int i = 0; i < 2000; ++i) {
                                nodes.push_back({{"mesh", 0}});
                                roots.push_back(i);
                            }
                            j["nodes"] = nodes;
                            j["scenes"] = {{{"nodes", roots}}};
                            j["scene"] = 0;
                        }));
         },
         "more than 262144 vertices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir / "model.glb";
        c.make(path);
        if (std::string(c.name) == "Fifo" && !std::filesystem::is_fifo(path))
            continue;  // this file system makes no FIFOs (the WebAssembly build's under node)
        Model m;
        std::string error;
        EXPECT_FALSE(Model::FromFile(AssetFolder({dir.str()}), "model.glb", m, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(m.vertices.empty());
    }
}

// Attributes kept in bytes or shorts read back as the floats they stand for: signed normalized
// ones as value / max with the extra lowest code at -1, unsigned normalized ones as value / max,
// others as they are.
TEST(ModelTest, QuantisedAttributesReadAsTheValuesTheyStandFor) {
    const GlbParts coin(Bytes(kModels + "coin.glb"));
    const size_t vertices =
        coin.json["accessors"][coin.json["meshes"][0]["primitives"][0]["attributes"]["POSITION"]
                                   .get<int>()]["count"];
    struct Case {
        const char* name;
        const char* attribute;
        int componentType;
        bool normalized;
        std::vector<int> element;  // one vertex's components, as stored
        Vec3 normal;               // what every vertex reads (the normal renormalised)
        Vec3 color;
        float tint;
    };
    const Vec3 up(0, 1, 0), white(1);
    const float diagonal = 1 / std::sqrt(2.0f);
    const Case cases[] = {
        {"NormalInBytes", "NORMAL", 5120, true, {-128, 127, 0}, {-diagonal, diagonal, 0}, white, 1},
        {"NormalInShorts",
         "NORMAL",
         5122,
         true,
         {-32768, 32767, 0},
         {-diagonal, diagonal, 0},
         white,
         1},
        // Without the lowest code held at -1 the normal would lean off the diagonal.
        {"NormalInBytesNotAtTheEnds",
         "NORMAL",
         5120,
         true,
         {-64, 127, 0},
         glm::normalize(Vec3(-64 / 127.0f, 1, 0)),
         white,
         1},
        {"ColourInBytes", "COLOR_0", 5121, true, {255, 0, 51}, up, {1, 0, 0.2f}, 1},
        {"ColourInShorts", "COLOR_0", 5123, true, {0, 65535, 13107}, up, {0, 1, 0.2f}, 1},
        {"TintInBytes", "_TINT", 5121, false, {2}, up, white, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlbParts p = coin;
        auto& attributes = p.json["meshes"][0]["primitives"][0]["attributes"];
        // Only the attribute under test differs from a plain white, upward-facing coin.
        attributes.erase("COLOR_0");
        attributes.erase("_TINT");
        attributes.erase("NORMAL");
        const int size = c.componentType == 5120 || c.componentType == 5121 ? 1 : 2;
        const size_t element = c.element.size() * static_cast<size_t>(size);
        const size_t stride = (element + 3) / 4 * 4;
        const size_t offset = (p.bin.size() + 3) / 4 * 4;
        p.bin.resize(offset + stride * vertices, 0);
        for (size_t v = 0; v < vertices; ++v)
            for (size_t k = 0; k < c.element.size(); ++k) {
                const auto value = static_cast<std::uint16_t>(c.element[k]);
                std::memcpy(p.bin.data() + offset + v * stride + k * static_cast<size_t>(size),
                            &value, static_cast<size_t>(size));
            }
        p.json["buffers"][0]["byteLength"] = p.bin.size();
        p.json["bufferViews"].push_back({{"buffer", 0},
                                         {"byteOffset", offset},
                                         {"byteLength", stride * vertices},
                                         {"byteStride", stride},
                                         {"target", 34962}});
        const char* type = c.element.size() == 1 ? "SCALAR" : "VEC3";
        p.json["accessors"].push_back({{"bufferView", p.json["bufferViews"].size() - 1},
                                       {"componentType", c.componentType},
                                       {"normalized", c.normalized},
                                       {"count", vertices},
                                       {"type", type}});
        attributes[c.attribute] = p.json["accessors"].size() - 1;
        Model m;
        std::string error;
        ASSERT_TRUE(Model::FromGlb(p.Pack(), m, error)) << error;
        ASSERT_EQ(m.vertices.size(), vertices);
        for (const Model::Vertex& v : {m.vertices.front(), m.vertices.back()}) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(v.normal[k], c.normal[k], 1e-5) << "normal " << k;
                EXPECT_NEAR(v.color[k], c.color[k], 1e-5) << "colour " << k;
            }
            EXPECT_FLOAT_EQ(v.tint, c.tint);
        }
    }
}

// The nesting is counted outside strings only: brackets and escaped quotes in a name are text.
TEST(ModelTest, BracketsInsideStringsAreNotNesting) {
    GlbParts parts(Bytes(kModels + "coin.glb"));
    parts.json["asset"]["extras"] = {{"note", "\\\"" + std::string(1000, '[') + "\"{{"}};
    parts.json["nodes"][0]["name"] = std::string(500, '{') + "\\";
    Model m;
    std::string error;
    EXPECT_TRUE(Model::FromGlb(parts.Pack(), m, error)) << error;
    EXPECT_FALSE(m.vertices.empty());
}

}  // namespace
}  // namespace cf
