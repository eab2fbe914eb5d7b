#pragma once

// A layer parameter's id as hosts, maps and states see it, spelled out here
// rather than asked of the processor: layer 0..7, k its number within the layer.
inline int layerId (int layer, int k) { return 1000 * (layer + 1) + k; }
