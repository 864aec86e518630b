#pragma once
// The whole font model as text, every field of every family and font, so that two runs can be
// compared at once.
#include <sstream>
#include <string>

#include "fontspanel/FontModel.h"

namespace modeltext {

inline std::string Describe() {
    std::ostringstream out;
    for (const auto& entry : FontsFamilyList::GetInstance()->fontFamilyMap) {
        const FontFamily& f = entry.second;
        out << entry.first << "|" << f.familyName << "|" << f.familyURL << "|" << f.status << "|"
            << f.prevStatus << "|" << f.downloadingFontsCount << "|" << f.syncedOneFont << "|"
            << f.isUpdated << "\n";
        for (const auto& font : f.fonts)
            out << "  " << font.fontID << "/" << font.fullName << "/" << font.status << "/"
                << font.conflictingFontName << "/" << font.variationName << "/" << font.reserved
                << "/" << font.sortOrder << "\n";
        for (const auto& u : f.unSynchedFontids)
            out << "  ! " << u.first << "=" << u.second << "\n";
    }
    return out.str();
}

}  // namespace modeltext
