#pragma once
// The vertex every widget, marker and band draws with: position, diffuse colour and one
// texture pair (24 bytes). It is the layout the font's BuildGlyphQuads writes, so text is laid
// out straight into a widget's own vertices.
#include <cstdint>

#include "platform/gfx/GfxTypes.h"
#include "resources/FontTexture.h"

using WidgetVertex = GlyphQuadVertex;
static_assert(sizeof(WidgetVertex) == 24);

constexpr uint32_t kWidgetFvf = gfx::kFvfColorTex;
