#pragma once
// The globe as one of the scene root's parts.
#include <memory>

#include "scene/ScenePart.h"

namespace globe {

// Builds the globe with the scene's device, settings and font (16 x 8 patches of 8 x 8
// quads); null when there is no device.
std::unique_ptr<ScenePart> MakeGlobeScenePart(const SceneContext& context);

}  // namespace globe
