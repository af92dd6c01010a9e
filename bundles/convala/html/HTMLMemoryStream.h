#pragma once

// Writes HTML-like tags: the writer side of the HTML reader's vocabulary,
// with lengths in twips and tenths of an inch as the interchange codes
// take them.

#include "foundation/ZMemoryStream.h"

#include <string_view>

class HTMLMemoryStream : public ZMemoryStream {
public:
    // "<"
    void writeBeginToken();
    // "<" and the name.
    void writeOpenToken(std::string_view name);
    // "<", the name, ">".
    void writeSimpleToken(std::string_view name);
    // A space.
    void writeArgumentSeparator();
    // ">"
    void writeEndToken();
    // Points as whole twips (cut toward zero), then a space.
    void writeTwips(float points);
    // Points as whole tenths of an inch (cut toward zero), then a space.
    void writeTenths(float points);
};
