#pragma once

// A styles panel as its Apply command reaches the canvas: the style it
// offers now (a graphic or a paragraph style; nil for none).

namespace kit {
class Object;
}

class StyleSource {
public:
    virtual ~StyleSource() = default;
    virtual kit::Object* currentStyle() const = 0;
};
