// Texture tiles of the GPU pass: a layer drawn on the GPU keeps its image as
// a grid of power-of-two textures (at most 31 per axis, 256 in all), cut
// from its 32-bit pixels and zero-padded at the right and bottom. The layer
// command uploads them, the image operation refills them with another
// layer's pixels, the device re-creation uploads them again.
#pragma once
#include <cstdint>

namespace vt {

struct LayerRecord;

// The tile sizes, largest first.
inline constexpr int32_t TILE_SIZES[] = {8192, 4096, 2048, 1024, 512, 256, 128, 64, 32, 16};

// Cuts the layer's image into tiles of at most capWidth x capHeight (0: no
// limit) and uploads them (mode: handed on by the layer command): 0, or -1
// after a box.
int32_t UploadLayerTextures(LayerRecord* layer, int32_t mode, int32_t capWidth, int32_t capHeight);
// Cuts and fills the tiles the device's TileUpload block describes: refill 0
// makes new textures for the owner (its old ones released first), refill 1
// fills the owner's existing grid, which must be the one the block's size
// gives. 0, or -1 after a box (the owner keeps the tiles made so far).
int32_t BuildTextureTiles(int32_t refill);
// Releases the layer's tile textures and clears its 256 texture pointers.
void ReleaseLayerTextures(LayerRecord* layer);

// Frees the staging buffer.
void ResetTextureTiles();

}  // namespace vt
