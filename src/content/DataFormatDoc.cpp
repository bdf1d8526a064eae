/*
 * Turns the registered component types into Markdown tables and splices them into a hand-written
 * document between a start and an end marker. DataFormatReference builds the text, passing each
 * default through CompactJson and FloatText and each table cell through Cell. UpdateDataFormatDoc
 * reads the document, uses GeneratedPartOf to find the old part, and replaces that part alone. The
 * text depends only on the types given, their order and the global registry, so a second run with
 * the same input leaves the file as it is.
 */
#include "content/DataFormatDoc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/ComponentRegistry.h"
#include "platform/ComponentType.h"

namespace cf {

namespace {

using Json = nlohmann::ordered_json;

// Fields are floats: print the shortest text that reads back as the same float, so a default
// of 0.1 shows as 0.1 rather than its double expansion.
std::string FloatText(double v) {
    char buf[64];
    int precision = 1;
    for (; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        // NaN never compares equal, so it runs the loop out and keeps the text "nan"; finite
        // floats need at most nine digits.
        if (static_cast<float>(std::strtod(buf, nullptr)) == static_cast<float>(v))
            break;
    }
    // %g writes 100 as 1e+02; plain decimals read better in the ordinary range.
    const double mag = std::fabs(v);
    if (std::strchr(buf, 'e') && mag >= 1e-5 && mag < 1e16) {
        // The decimals needed are the significant digits after the first, shifted by the exponent:
        // 1500 stops at precision 2 as 1.5e+03, so 2-1-3 is clamped to 0 and gives "1500", while
        // 0.00001234 gets 4-1+5 = 8 decimals.
        const int exp10 = static_cast<int>(std::floor(std::log10(mag)));
        std::snprintf(buf, sizeof buf, "%.*f", std::max(0, precision - 1 - exp10), v);
    }
    std::string s = buf;
    // Keeps a whole float distinct from an integer, so 100 ends as "100.0"; the 'n' in the set
    // keeps "inf" and "nan" from getting a suffix.
    if (s.find_first_of(".eEn") == std::string::npos)
        s += ".0";
    return s;
}

// Recurses through arrays and objects instead of calling dump() on the whole value, so that nested
// floats also get their short form.
std::string CompactJson(const Json& j) {
    if (j.is_number_float())
        return FloatText(j.get<double>());
    if (j.is_array()) {
        std::string s = "[";
        for (size_t i = 0; i < j.size(); ++i)
            s += (i ? "," : "") + CompactJson(j[i]);
        return s + "]";
    }
    if (j.is_object()) {
        std::string s = "{";
        bool first = true;
        for (const auto& [k, v] : j.items()) {
            // Dumping the key as a JSON string adds its quotes and escapes.
            s += (first ? "" : ",") + Json(k).dump() + ":" + CompactJson(v);
            first = false;
        }
        return s + "}";
    }
    return j.dump();
}

// Table cells hold one line and no unescaped column separator.
std::string Cell(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '|')
            out += "\\|";
        else if (ch == '\n' || ch == '\r')
            out += ' ';
        else
            out += ch;
    }
    return out;
}

// Text that holds a backtick needs the longer double-backtick fence, or its own backtick would end
// the code span early.
std::string Code(const std::string& text) {
    return text.find('`') == std::string::npos ? "`" + text + "`" : "`` " + text + " ``";
}

}  // namespace

std::string DataFormatReference(const std::vector<const ComponentType*>& types) {
    std::ostringstream md;
    if (types.empty()) {
        md << "No component types are registered yet.\n";
        return md.str();
    }
    for (const ComponentType* t : types) {
        md << "### " << t->name << "\n\n";
        if (!t->help.empty())
            md << t->help << "\n\n";
        std::string bases;
        // A base that isn't in the registry is left out of the list.
        for (const auto& b : t->bases)
            if (const ComponentType* bt = ComponentRegistry::Global().Find(b))
                bases += (bases.empty() ? "" : ", ") + Code(bt->name);
        if (!bases.empty())
            md << "Counts as: " << bases << ".\n\n";
        if (t->fields.empty()) {
            md << "No fields.\n\n";
            continue;
        }
        md << "| Field | Type | Default | Set from data | Help |\n";
        md << "| --- | --- | --- | --- | --- |\n";
        for (const auto& f : t->fields) {
            // The state flag wins over required when a field has both.
            const char* use = f.state      ? "never (runtime state)"
                              : f.required ? "required"
                                           : "optional";
            // Cell runs inside Code because a column separator splits a table row even within a
            // code span.
            md << "| " << Code(Cell(f.name)) << " | " << Cell(f.typeName) << " | "
               << Code(Cell(CompactJson(f.defaultValue.get()))) << " | " << use << " | "
               << Cell(f.help) << " |\n";
        }
        md << "\n";
    }
    return md.str();
}

// Gives the text between the markers without the newline that ends the start marker's line, or
// nullopt if either marker is missing or the end one doesn't follow the start.
std::optional<std::string> GeneratedPartOf(const std::string& docText) {
    const std::string start = kReferenceStartMarker, end = kReferenceEndMarker;
    size_t from = docText.find(start);
    if (from == std::string::npos)
        return std::nullopt;
    from += start.size();
    if (from < docText.size() && docText[from] == '\n')
        ++from;
    const size_t to = docText.find(end, from);
    if (to == std::string::npos)
        return std::nullopt;
    return docText.substr(from, to - from);
}

bool UpdateDataFormatDoc(const std::string& docPath, const std::vector<const ComponentType*>& types,
                         std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error)
            *error = docPath + ": " + message;
        return false;
    };
    std::string text;
    {
        // The scope closes the input before the same path is opened for writing, and binary mode
        // keeps line endings as they are for the comparison below.
        std::ifstream in(docPath, std::ios::binary);
        if (!in)
            return fail("cannot read the file");
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto old = GeneratedPartOf(text);
    if (!old)
        return fail(std::string("no ") + kReferenceStartMarker + " ... " + kReferenceEndMarker +
                    " lines to put the reference between");
    const size_t at = text.find(kReferenceStartMarker) + std::string(kReferenceStartMarker).size();
    // Skips the same newline as GeneratedPartOf, so partStart + old->size() lands exactly on the
    // end marker.
    const size_t partStart = text.compare(at, 1, "\n") == 0 ? at + 1 : at;
    std::string updated = text.substr(0, at) + "\n" + DataFormatReference(types) +
                          text.substr(partStart + old->size());
    if (updated == text)
        return true;
    std::ofstream outFile(docPath, std::ios::binary | std::ios::trunc);
    outFile << updated;
    // Closing first flushes the buffer, so a write that fails only then still shows in the stream
    // state.
    outFile.close();
    if (!outFile)
        return fail("cannot write the file");
    return true;
}

}  // namespace cf
