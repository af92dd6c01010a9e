#pragma once

// HTML's named character references.

#include <cstddef>
#include <string_view>

struct HTMLEntities {
    // The characters (UTF-8) a name stands for: "amp;" and "amp" give "&";
    // empty for a name HTML does not define. Names are case-sensitive.
    static std::string_view lookup(std::string_view name);
    // How many names the table holds.
    static std::size_t count();
};
