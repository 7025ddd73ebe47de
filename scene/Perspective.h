#pragma once
// The scene's one perspective: the shorter side of the screen area spans 2 atan(1/2), so at unit
// distance the view is (width / 2) / shorter side wide on either side of the centre. The
// projection, the view frustum and the field of view the parts are given all follow from it.
#include "platform/math/Math3D.h"
#include "platform/types/PlatformTypes.h"

namespace scene {

// tan of half the horizontal view angle of a width x height viewport (pixels); 0 when a side
// is 0 or less.
float HalfWidthTangent(int width, int height);
// The horizontal view angle (radians) of a width x height viewport.
float FieldOfView(int width, int height);
// The projection of the part `shown` of the screen area `whole` (pixels, one frame for both),
// centred on `whole`; a window of its own passes the same rectangle twice.
Matrix4 Perspective(const gfx::Rect& whole, const gfx::Rect& shown, float zNear, float zFar);

}  // namespace scene
