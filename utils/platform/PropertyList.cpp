#include "utils/platform/PropertyList.h"

#include <plist/plist.h>

#include <cstdint>

#include "utils/platform/RegularFile.h"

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

bool PropertyList::loadFromFile(const std::string& path, std::string& refused) {
    root.reset();
    refused.clear();
    std::string bytes;
    std::string reason;
    switch (ReadRegularFile(path, maxFileSize, bytes, reason)) {
        case FileRead::Read:
            return loadFromMemory(bytes.data(), bytes.size());
        case FileRead::Refused:
            refused = reason;
            return false;
        case FileRead::Missing:
            break;
    }
    return false;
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
