#pragma once
// Binds message names to member functions of a message manager.
#include <map>
#include <string>

namespace ESKAUtils {

template <typename Result, typename Argument, typename Class>
class ClassFunctionMapper {
public:
    using Function = Result (Class::*)(Argument);

    struct ClassData {
        Function function = nullptr;
        // The bound object, or null: called on the dispatching manager.
        Class* object = nullptr;
    };

    using Map = std::map<std::string, ClassData>;

    // Entries without a bound object, called on `instance`; false when there is none.
    static bool callFunction(const Map& map, const std::string& name, Argument argument,
                             Result& output, Class* instance) {
        auto it = map.find(name);
        if (it == map.end() || it->second.object != nullptr || it->second.function == nullptr ||
            instance == nullptr)
            return false;
        output = (instance->*(it->second.function))(argument);
        return true;
    }

    // Entries with a bound object, called on that object.
    static bool callObjectFunction(const Map& map, const std::string& name, Argument argument,
                                   Result& output) {
        auto it = map.find(name);
        if (it == map.end() || it->second.object == nullptr || it->second.function == nullptr)
            return false;
        output = (it->second.object->*(it->second.function))(argument);
        return true;
    }
};

}  // namespace ESKAUtils
