#pragma once
// StringUtils: replacing, splitting, joining, trimming, quoting and case-mapping byte strings, and
// four-part package versions. A character is one byte; comparisons are exact.
#include <string>
#include <vector>

namespace StringUtils {

// A version text such as "10.2.3.4", one signed field per dot-separated component.
struct PackageVersion {
    int majorVersion = 0;
    int minorVersion = 0;
    int revision = 0;
    int build = 0;
};

// Every occurrence of `from` in a copy of `text` replaced by `to`, left to right, without
// overlaps; inserted text is never searched again. An empty `from` leaves the text unchanged.
template <typename CharT>
std::basic_string<CharT> StringFindAndReplace(const std::basic_string<CharT>& text,
                                              const std::basic_string<CharT>& from,
                                              const std::basic_string<CharT>& to) {
    std::basic_string<CharT> result(text);
    if (from.empty()) {
        return result;
    }
    typename std::basic_string<CharT>::size_type pos = result.find(from);
    while (pos != std::basic_string<CharT>::npos) {
        result.replace(pos, from.size(), to);
        pos = result.find(from, pos + to.size());
    }
    return result;
}

// StringFindAndReplace in place.
void Replace(std::string& text, const std::string& from, const std::string& to);

// Clears `pieces` and fills it with the parts of `text` between occurrences of `separator`
// (empty parts included); returns their number. An empty text gives none; an empty separator
// gives the whole text as one piece.
int SplitStrings(std::vector<std::string>& pieces, const std::string& text,
                 const std::string& separator);

// Appends `text` to `pieces` and keeps splitting the last piece at the first separator of the
// list that leaves a non-empty rest; returns the number of pieces appended. Empty separators are
// skipped.
int SplitStrings(std::vector<std::string>& pieces, const std::string& text,
                 const std::vector<std::string>& separators);

// The pieces in order with `separator` between neighbours; "" for no pieces.
std::string CombineStrings(const std::vector<std::string>& pieces, const std::string& separator);

// `text` without the leading and trailing bytes that are in `characters`.
std::string Trim(const std::string& text, const std::string& characters);

// A copy with every byte mapped by the C library's tolower / toupper.
std::string ToLower(const std::string& text);
std::string ToUpper(const std::string& text);

// Appends `value` to the comma-separated `list` between apostrophes, its own apostrophes doubled.
std::string& AppendQuotedString(std::string& list, const std::string& value);

// Reads up to four dot-separated numbers into `version`; a field without a component keeps its
// value. Always true.
bool GetPackageVersionFromPackageVersionString(const std::string& text,
                                               StringUtils::PackageVersion& version);

// -1, 0 or 1 as `a` is older than, equal to or newer than `b`, field by field.
int ComparePackageVersion(const StringUtils::PackageVersion& a,
                          const StringUtils::PackageVersion& b);

}  // namespace StringUtils
