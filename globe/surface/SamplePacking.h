#pragma once
// Turning land codes of one terrain tile into packed samples.
#include <cstdint>

namespace globe {

class OceanGrid;

struct PatchPlacement {
  double originCol = 0;  // land-grid column of sample (0, 0)
  double originRowFromSouth = 0;
  double colStep = 1;  // land-grid columns per sample
  double rowStep = 1;
  int32_t landFullWidth = 0;  // for scaling into the ocean grid
};

// Packs 129 x 129 codes; open-sea codes take their depth from the ocean grid. Returns the
// largest altitude in the patch.
int32_t PackPatch(const uint16_t* codes, const PatchPlacement& place, const OceanGrid& ocean, uint32_t* out);

// Samples for a level finer than the data: fine sample (i, j) lies at coarse position
// (subX + i / 2^shift, subY + j / 2^shift) of a 129 x 129 coarse patch. Corners are
// interpolated as altitudes and the result re-tagged: below zero next to a sea corner it is
// sea (open-sea markers stay markers), otherwise the class of the nearest non-sea corner.
void InterpolateFiner(const uint16_t* coarse, int subX, int subY, int shift, uint16_t* out);

}  // namespace globe
