#pragma once

namespace kit {

// Whether memory has room for drawing an image of this size now: Qt's
// raster drawing does not survive an allocation it is refused (it goes on
// with the null block), so a drawing without room waits.
bool roomToDraw(int width, int height);

} // namespace kit
