/*
 * Checks the generated component reference in three ways: the committed document against the
 * registered components, the table text for a hand-built type, and the replacement of the marked
 * part inside a file. The file tests work on a temporary document, so the committed one is only
 * read. Changing a registered field's description therefore requires refreshing that document.
 */
#include "content/DataFormatDoc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "content/ComponentCatalog.h"
#include "platform/ComponentType.h"
#include "platform/Json.h"

namespace cf {

namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so the marker
// check in the caller is what fails.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DataFormatDoc, CommittedReferenceMatchesTheRegisteredComponents) {
    // parent_path() drops the last path element, so "x/assets" leads to "x/docs/data-format.md".
    // With a trailing slash on the macro's value it would drop only the slash.
    const fs::path doc = fs::path(CROWDFORGE_TEST_ASSETS).parent_path() / "docs/data-format.md";
    const auto part = GeneratedPartOf(ReadText(doc));
    ASSERT_TRUE(part.has_value()) << doc << " lacks the generated reference markers";
    EXPECT_EQ(*part, DataFormatReference(RegisterAllComponents()))
        << "docs/data-format.md is out of date; refresh it with\n"
           "  build/debug/app/crowdforge data-format-doc docs/data-format.md";
}

ComponentType SampleType() {
    ComponentType t;
    t.name = "Sample";
    t.help = "A sample type.";
    // The returned reference points into t.fields, and the next push_back may move the elements.
    // It is therefore used only within the same statement, to set a flag.
    auto field = [&](const char* name, const char* type, nlohmann::ordered_json def,
                     const char* help) -> FieldInfo& {
        FieldInfo f;
        f.name = name;
        f.typeName = type;
        f.defaultValue = std::move(def);
        f.help = help;
        t.fields.push_back(std::move(f));
        return t.fields.back();
    };
    // JSON stores numbers as double, where 0.1f is about 0.100000001. The expected table shows
    // 0.1, so the float has to be printed in its short form.
    field("speed", "float", 0.1f, "Units per second.");
    field("size", "vec3", nlohmann::ordered_json::array({1.0f, 2.5f, 100.0f}), "Box size.");
    // The bar would end a Markdown table cell, so it must come out escaped. The line break in the
    // next help text must become a space for the same reason.
    field("target", "object reference", nullptr, "Either | or.").required = true;
    field("hits", "int", 0, "Hits\ntaken.").state = true;
    return t;
}

TEST(DataFormatDoc, ReferenceTabulatesEveryField) {
    const ComponentType t = SampleType();
    const std::string md = DataFormatReference({&t});
    EXPECT_EQ(md,
              "### Sample\n\n"
              "A sample type.\n\n"
              "| Field | Type | Default | Set from data | Help |\n"
              "| --- | --- | --- | --- | --- |\n"
              "| `speed` | float | `0.1` | optional | Units per second. |\n"
              "| `size` | vec3 | `[1.0,2.5,100.0]` | optional | Box size. |\n"
              "| `target` | object reference | `null` | required | Either \\| or. |\n"
              "| `hits` | int | `0` | never (runtime state) | Hits taken. |\n"
              "\n");
}

class DataFormatDocFile : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = fs::temp_directory_path() /
                ("cf_doc_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".md");
    }
    // Removing a file that is already gone is no error, which matters because one test deletes it
    // itself.
    void TearDown() override { fs::remove(path_); }
    void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

    fs::path path_;
};

TEST_F(DataFormatDocFile, UpdateReplacesOnlyTheGeneratedPart) {
    const ComponentType t = SampleType();
    Write(std::string("# Intro\n\n") + kReferenceStartMarker + "\nstale text\n" +
          kReferenceEndMarker + "\n\nAfter.\n");
    std::string error;
    ASSERT_TRUE(UpdateDataFormatDoc(path_.string(), {&t}, &error)) << error;
    const std::string expected = std::string("# Intro\n\n") + kReferenceStartMarker + "\n" +
                                 DataFormatReference({&t}) + kReferenceEndMarker + "\n\nAfter.\n";
    EXPECT_EQ(ReadText(path_), expected);
    EXPECT_EQ(GeneratedPartOf(ReadText(path_)), DataFormatReference({&t}));

    // A second update must find the markers again and add no extra blank lines.
    ASSERT_TRUE(UpdateDataFormatDoc(path_.string(), {&t}, &error)) << error;
    EXPECT_EQ(ReadText(path_), expected);
}

TEST_F(DataFormatDocFile, UpdateRefusesADocumentWithoutMarkers) {
    // Both markers are present but in the wrong order, which has to be refused just like missing
    // ones.
    const std::string text =
        std::string("# Intro\n") + kReferenceEndMarker + "\n" + kReferenceStartMarker + "\n";
    Write(text);
    std::string error;
    EXPECT_FALSE(UpdateDataFormatDoc(path_.string(), {}, &error));
    EXPECT_NE(error.find(kReferenceStartMarker), std::string::npos) << error;
    EXPECT_EQ(ReadText(path_), text);

    // A missing document is refused as well, and none may be created.
    fs::remove(path_);
    EXPECT_FALSE(UpdateDataFormatDoc(path_.string(), {}, &error));
    EXPECT_FALSE(fs::exists(path_));
}

}  // namespace

}  // namespace cf
