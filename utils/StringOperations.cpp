/*
 * Splits, joins, trims, changes case and quotes strings, and reads and compares four-part package
 * versions. Version reading builds on the single-separator SplitStrings and on NativeStringToInt,
 * and ComparePackageVersion then works on the numbers, not the text. The two SplitStrings forms
 * treat their output differently: the single-separator one clears pieces first, the list one
 * appends to it. Apart from what callers pass in, no state is shared.
 */
#include "utils/StringOperations.h"

#include <cctype>

#include "utils/StringConversions.h"

namespace StringUtils {

void Replace(std::string& text, const std::string& from, const std::string& to) {
    text = StringFindAndReplace<char>(text, from, to);
}

// Empty pieces are kept, so n separators give n + 1 pieces: "a,,b," split at "," gives "a", "",
// "b" and "", and returns 4. Empty text gives none. As pieces is cleared first, text must not be
// one of its elements.
int SplitStrings(std::vector<std::string>& pieces, const std::string& text,
                 const std::string& separator) {
    pieces.clear();
    if (text.empty()) {
        return 0;
    }
    if (separator.empty()) {
        pieces.push_back(text);
        return 1;
    }
    std::string::size_type start = 0;
    std::string::size_type pos = text.find(separator);
    while (pos != std::string::npos) {
        pieces.push_back(text.substr(start, pos - start));
        start = pos + separator.size();
        pos = text.find(separator, start);
    }
    pieces.push_back(text.substr(start));
    return static_cast<int>(pieces.size());
}

// Each pass cuts the last piece at a separator and leaves the rest as the new last piece.
// Separators are tried in list order, not by their place in the text. An empty rest is not added,
// so "a,b," split at "," gives "a" and "b" and returns 2, while empty text still adds one empty
// piece.
int SplitStrings(std::vector<std::string>& pieces, const std::string& text,
                 const std::vector<std::string>& separators) {
    pieces.push_back(text);
    int appended = 1;
    bool split = true;
    while (split) {
        split = false;
        // A copy, because the last piece is overwritten below and push_back may move the vector's
        // elements.
        const std::string copy = pieces.back();
        for (const std::string& separator : separators) {
            if (separator.empty()) {
                continue;
            }
            const std::string::size_type pos = copy.find(separator);
            if (pos == std::string::npos) {
                continue;
            }
            pieces.back() = copy.substr(0, pos);
            std::string rest = copy.substr(pos + separator.size());
            if (!rest.empty()) {
                // The rest is shorter than the copy, so the passes end.
                pieces.push_back(std::move(rest));
                ++appended;
                split = true;
                break;
            }
        }
    }
    return appended;
}

// Empty pieces still get their separators, so joining undoes the single-separator SplitStrings.
std::string CombineStrings(const std::vector<std::string>& pieces, const std::string& separator) {
    std::string result;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i != 0) {
            result += separator;
        }
        result += pieces[i];
    }
    return result;
}

std::string Trim(const std::string& text, const std::string& characters) {
    const std::string::size_type first = text.find_first_not_of(characters);
    if (first == std::string::npos) {
        return std::string();
    }
    const std::string::size_type last = text.find_last_not_of(characters);
    // Both ends are inclusive, hence the + 1: "  a b " trimmed of blanks has first 2 and last 4,
    // giving the 3 characters "a b".
    return text.substr(first, last - first + 1);
}

std::string ToLower(const std::string& text) {
    std::string result(text);
    for (char& c : result) {
        // tolower is undefined for negative values other than EOF, so the cast to unsigned char is
        // needed. Bytes are converted one at a time, so a multi-byte character is not treated as a
        // unit.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

std::string ToUpper(const std::string& text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

// Returns list itself so that calls can be chained. An empty list gets no comma: adding "a" and
// then "b" gives 'a','b'.
std::string& AppendQuotedString(std::string& list, const std::string& value) {
    if (!list.empty()) {
        list += ",";
    }
    list += "'";
    list += StringFindAndReplace<char>(value, "'", "''");
    list += "'";
    return list;
}

bool GetPackageVersionFromPackageVersionString(const std::string& text,
                                               StringUtils::PackageVersion& version) {
    std::vector<std::string> pieces;
    SplitStrings(pieces, text, ".");
    int* const fields[] = {&version.majorVersion, &version.minorVersion, &version.revision,
                           &version.build};
    // Fields without a piece keep the caller's values, so version should be initialised first:
    // "1.2" sets only the major and minor numbers. Pieces after the fourth are ignored, and a
    // piece without digits reads as 0.
    for (std::size_t i = 0; i < pieces.size() && i < 4; ++i) {
        *fields[i] = NativeStringToInt(pieces[i], nullptr);
    }
    return true;
}

namespace {
// Compares instead of subtracting, since a - b can overflow an int.
int CompareField(int a, int b) {
    if (a < b) {
        return -1;
    }
    return a > b ? 1 : 0;
}
}  // namespace

int ComparePackageVersion(const StringUtils::PackageVersion& a,
                          const StringUtils::PackageVersion& b) {
    int result = CompareField(a.majorVersion, b.majorVersion);
    if (result == 0) {
        result = CompareField(a.minorVersion, b.minorVersion);
    }
    if (result == 0) {
        result = CompareField(a.revision, b.revision);
    }
    if (result == 0) {
        result = CompareField(a.build, b.build);
    }
    return result;
}

}  // namespace StringUtils
