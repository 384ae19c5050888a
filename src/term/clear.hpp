#pragma once
// Blanking an area, so a widget drawn over others (a pop-up) starts from empty cells.

#include "term/buffer.hpp"
#include "term/rect.hpp"

namespace term {

// Makes every cell of area (clipped to the buffer) a blank in the default colours without
// attributes; a wide character cut by the area's edge loses its other half as well.
void render_clear(Rect area, Buffer& buf);

}  // namespace term
