// Moving or sizing a frame with the arrow keys where nothing else does it: Enter keeps the new
// place, Escape goes back. The same on both back ends; each back end takes the keys its own way.
#pragma once

#include "layer_internal.h"

namespace pm {

// The keys that move or size a frame.
enum class PlacingKey { Left, Right, Up, Down, Keep, GoBack, Other };

// A back end's codes of those keys; Enter may have two.
template <typename K>
struct PlacingKeyCodes {
  K left, right, up, down, keep, keepToo, goBack;
};

template <typename K>
PlacingKey PlacingKeyOf(K key, const PlacingKeyCodes<K>& codes) {
  if (key == codes.left) return PlacingKey::Left;
  if (key == codes.right) return PlacingKey::Right;
  if (key == codes.up) return PlacingKey::Up;
  if (key == codes.down) return PlacingKey::Down;
  if (key == codes.keep || key == codes.keepToo) return PlacingKey::Keep;
  if (key == codes.goBack) return PlacingKey::GoBack;
  return PlacingKey::Other;
}

class KeyboardPlacing {
 public:
  // stepCx and stepCy: how far a key moves an edge; leastCx and leastCy: the smallest size
  // sizing leaves the frame.
  KeyboardPlacing(HWND frame, bool resize, LONG stepCx, LONG stepCy, LONG leastCx, LONG leastCy);
  // Acts on a key; true when moving or sizing is over (the place kept or given up, or the frame
  // gone).
  bool Key(PlacingKey key);
  HWND frame() const { return frame_; }
  bool resize() const { return resize_; }

 private:
  // dx, dy in the old platform's coordinates (y upward); sizing keeps the top left corner.
  // False when the frame is gone.
  bool Step(LONG dx, LONG dy);

  HWND frame_;
  bool resize_;
  LONG stepCx_, stepCy_;
  LONG leastCx_, leastCy_;
  SWP start_;
};

}  // namespace pm
