/*
 * Builds fine surface tiles over several frames within a row budget. Find answers from tiles_ or
 * queues a request, and Build prepares the front request once, then writes its rows until the
 * texture is finished. While prepared_ is set, packed_, relief_ and rowsDone_ belong to the front
 * of queue_, so that entry must stay first. Build also advances frame_, the clock behind both
 * request expiry and eviction, so it has to run once per frame.
 */
#include "globe/surface/SurfaceTileCache.h"

#include <algorithm>

#include "globe/land/ElevationSource.h"
#include "globe/land/OceanGrid.h"
#include "globe/surface/PatchSurface.h"
#include "globe/surface/SurfaceSample.h"

namespace globe {

namespace {
constexpr size_t kMaxQueued = 64;
}

// finestLevel_ is declared before format_, so it is already set when the format is chosen from the
// level count.
SurfaceTileCache::SurfaceTileCache(gfx::Device* device, ElevationSource* land, const SurfaceColourTable& table,
                                   OceanLoader ocean, size_t capacity)
    : device_(device),
      land_(land),
      table_(&table),
      loadOcean_(std::move(ocean)),
      capacity_(std::max<size_t>(capacity, 1)),
      finestLevel_(PatchSurface::FinestTileLevel(land)),
      format_(ChooseTileFormat(device ? device->GetAvailableTextureMem() : 0, finestLevel_ + 1)) {}

// Defined here because the unique_ptr to OceanGrid needs the complete type, which the header only
// forward-declares.
SurfaceTileCache::~SurfaceTileCache() = default;

gfx::Texture* SurfaceTileCache::Find(int level, int row, int column) {
  if (level < 1 || level > finestLevel_ || row < 0 || row >= (8 << level) || column < 0 || column >= (16 << level))
    return nullptr;
  const Key key{level, row, column};
  if (auto it = tiles_.find(key); it != tiles_.end()) {
    it->second.lastUse = frame_;
    return it->second.texture->Texture();
  }
  for (Work& w : queue_)
    if (w.key == key) {
      w.asked = frame_;
      return nullptr;
    }
  // When the queue is full the request is dropped without trace, and the caller has to ask again.
  if (queue_.size() < kMaxQueued) queue_.push_back({key, frame_});
  return nullptr;
}

bool SurfaceTileCache::MakeRoom() {
  while (tiles_.size() >= capacity_) {
    // The least recently used complete tile that this frame has not drawn.
    auto victim = tiles_.end();
    for (auto it = tiles_.begin(); it != tiles_.end(); ++it)
      if (it->second.texture->Complete() && it->second.lastUse < frame_ &&
          (victim == tiles_.end() || it->second.lastUse < victim->second.lastUse))
        victim = it;
    // With every tile unfinished or used this frame, nothing may go; Build then stops and leaves
    // the request queued.
    if (victim == tiles_.end()) return false;
    tiles_.erase(victim);
  }
  return true;
}

void SurfaceTileCache::Build(int rows) {
  // Requests the last two frames did not repeat belong to views already left behind.
  const auto stale = [this](const Work& w) { return w.asked + 1 < frame_; };
  auto keep = queue_.begin();
  if (prepared_ && keep != queue_.end()) ++keep;  // the tile under way is finished regardless
  queue_.erase(std::remove_if(keep, queue_.end(), stale), queue_.end());

  while (rows > 0 && !queue_.empty()) {
    const Key key = queue_.front().key;
    if (!prepared_) {
      if (!MakeRoom()) break;
      // A failed load leaves a zeroed grid in place, so the loader runs at most once.
      if (!ocean_) {
        ocean_ = loadOcean_ ? loadOcean_() : nullptr;
        if (!ocean_) {
          ocean_ = std::make_unique<OceanGrid>();
          ocean_->SetZero();
        }
      }
      packed_.resize(kTileSamples);
      if (!relief_) relief_ = std::make_unique<ReliefTile>();
      const auto [level, row, column] = key;
      PatchSurface::PrepareTile(land_, *ocean_, *table_, level, row, column, packed_.data(), relief_.get(),
                                reliefScale_);
      tiles_[key].texture = std::make_unique<TileTexture>(device_, format_);
      prepared_ = true;
      rowsDone_ = 0;
      // With 256 rows, one tile takes 64 + 128 and the next tile's preparation uses the last 64;
      // its rows start next frame.
      rows -= kPrepareRows;
      continue;
    }
    Tile& tile = tiles_[key];
    const int n = std::min(rows, kTextureSize - rowsDone_);
    tile.texture->Build(packed_.data(), relief_->shade, *table_, rowsDone_, rowsDone_ + n);
    rowsDone_ += n;
    rows -= n;
    if (rowsDone_ < kTextureSize) continue;
    // A tile the device could not take is forgotten; asking again retries it.
    if (!tile.texture->Complete()) tiles_.erase(key);
    prepared_ = false;
    queue_.erase(queue_.begin());
  }
  ++frame_;
}

}  // namespace globe
