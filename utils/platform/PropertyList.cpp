#include "utils/platform/PropertyList.h"

#include <plist/plist.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace ESKAUtils {
namespace Platform {

void PropertyList::Deleter::operator()(void* node) const {
    plist_free(static_cast<plist_t>(node));
}

PropertyList::PropertyList() = default;
PropertyList::~PropertyList() = default;

bool PropertyList::loadFromMemory(const char* data, std::size_t size) {
    root.reset();
    if (data == nullptr || size == 0 || size > UINT32_MAX) {
        return false;
    }
    plist_t node = nullptr;
    plist_from_memory(data, static_cast<uint32_t>(size), &node);
    root.reset(node);
    return root != nullptr;
}

bool PropertyList::loadFromFile(const std::string& path) {
    root.reset();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::vector<char> bytes;
    char chunk[8192];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + file.gcount());
        if (bytes.size() > maxFileSize) {
            return false;
        }
    }
    return loadFromMemory(bytes.data(), bytes.size());
}

bool PropertyList::stringForKey(const std::string& key, std::string& value) const {
    plist_t node = static_cast<plist_t>(root.get());
    if (node == nullptr || plist_get_node_type(node) != PLIST_DICT) {
        return false;
    }
    plist_t item = plist_dict_get_item(node, key.c_str());
    if (item == nullptr || plist_get_node_type(item) != PLIST_STRING) {
        return false;
    }
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(item, &length);
    if (text == nullptr) {
        return false;
    }
    value.assign(text, static_cast<std::size_t>(length));
    return true;
}

}  // namespace Platform
}  // namespace ESKAUtils
