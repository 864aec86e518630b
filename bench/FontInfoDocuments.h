#pragma once
// The font-info documents the benchmarks deliver: a sync engine's "korv.fonts.FontsInfoResponse"
// with `families` families of `fontsPerFamily` fonts, each font with a French localized name.
// One font in 50 is still downloading. Families are numbered from `firstFamily`, so that
// responses with other numbers add families to the model.
#include <libxml/tree.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace benchdocs {

// Writes the response into `out`, which needs `append(const char*, size_t)`.
template <typename Out>
void WriteResponse(Out& out, int families, int fontsPerFamily, const std::string& requestId,
                   int firstFamily = 0) {
    static const char* const kVariations[] = {"Regular", "Italic", "Bold", "Bold Italic"};
    auto put = [&out](const std::string& text) { out.append(text.data(), text.size()); };
    auto lit = [&out](const char* text) { out.append(text, std::strlen(text)); };
    lit("<response><type>FontsInfoResponse</type><requestId>");
    put(requestId);
    lit("</requestId><fontsInfo>");
    int id = firstFamily * fontsPerFamily;
    for (int f = firstFamily; f < firstFamily + families; ++f) {
        const std::string family = families == 1 ? "Big Family" : "Family " + std::to_string(f);
        for (int k = 0; k < fontsPerFamily; ++k, ++id) {
            const char* variation = kVariations[k % 4];
            const std::string name = family + " " + variation;
            lit("<font><id>f");
            put(std::to_string(id));
            lit("</id><status>");
            lit(id % 50 == 0 ? "downloading" : "activated");
            lit("</status><properties><familyName>");
            put(family);
            lit("</familyName><variationName>");
            lit(variation);
            lit("</variationName><sortOrder>");
            put(std::to_string(k));
            lit("</sortOrder><familyURL>https://fonts.example/family/");
            put(family);
            lit("</familyURL><fullName>");
            put(name);
            lit("</fullName><i18n><locales><locale><ianaTag>fr</ianaTag><fullName>");
            put(name);
            lit(" FR</fullName><familyName>");
            put(family);
            lit("</familyName></locale></locales></i18n></properties></font>");
        }
    }
    lit("</fontsInfo></response>");
}

inline std::string Response(int families, int fontsPerFamily, const std::string& requestId = "",
                            int firstFamily = 0) {
    std::string text;
    WriteResponse(text, families, fontsPerFamily, requestId, firstFamily);
    return text;
}

// Counts what WriteResponse would write.
struct Counter {
    std::size_t size = 0;
    void append(const char*, std::size_t n) { size += n; }
};

// The bare walk the intake is compared with: every node, and the length of every text.
inline std::size_t Walk(xmlNode* node) {
    std::size_t seen = 0;
    for (; node != nullptr; node = node->next) {
        ++seen;
        if (node->type == XML_TEXT_NODE && node->content != nullptr)
            seen += std::strlen(reinterpret_cast<const char*>(node->content));
        seen += Walk(node->children);
    }
    return seen;
}

}  // namespace benchdocs
