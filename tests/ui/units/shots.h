#pragma once

// Pictures of the units and variants screens (and the inventory screen that
// embeds them), checked for labels and buttons squeezed below their text.

#include "support/ui/shots.h"

namespace unitshots {

using shots::squeezed;

// A table's corner button has no text to cut.
class Camera : public shots::Camera {
public:
    Camera() : shots::Camera({.skip_buttons_without_text = true}) {}
};

}  // namespace unitshots
