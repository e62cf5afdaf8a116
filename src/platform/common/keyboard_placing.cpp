/*
 * Turns arrow keys into moves or resizes of one frame and tells the caller when that is over.
 * Construction records the frame's place; each step starts from the current place, and going back
 * restores the recorded one.
 */
#include "keyboard_placing.h"

#include <algorithm>

namespace pm {

KeyboardPlacing::KeyboardPlacing(HWND frame, bool resize, LONG stepCx, LONG stepCy, LONG leastCx, LONG leastCy)
    : frame_(frame), resize_(resize), stepCx_(stepCx), stepCy_(stepCy), leastCx_(leastCx), leastCy_(leastCy) {
  WinQueryWindowPos(frame, &start_);
}

bool KeyboardPlacing::Key(PlacingKey key) {
  switch (key) {
    case PlacingKey::Left:
      return !Step(-stepCx_, 0);
    case PlacingKey::Right:
      return !Step(stepCx_, 0);
    case PlacingKey::Up:
      return !Step(0, stepCy_);
    case PlacingKey::Down:
      return !Step(0, -stepCy_);
    case PlacingKey::Keep:
      return true;
    case PlacingKey::GoBack:
      WinSetWindowPos(frame_, NULLHANDLE, start_.x, start_.y, start_.cx, start_.cy, SWP_MOVE | SWP_SIZE);
      return true;
    case PlacingKey::Other:
      return false;
  }
  return false;
}

bool KeyboardPlacing::Step(LONG dx, LONG dy) {
  SWP now;
  if (!WinQueryWindowPos(frame_, &now)) return false;
  if (resize_) {
    // Down passes a negative dy, so the height grows. Using the limited height for y holds the top
    // still: y 100, cy 50 and a step of 10 give cy 60, y 90, top 150.
    LONG cy = std::max<LONG>(leastCy_, now.cy - dy);
    WinSetWindowPos(frame_, NULLHANDLE, now.x, now.y + now.cy - cy, std::max<LONG>(leastCx_, now.cx + dx), cy,
                    SWP_MOVE | SWP_SIZE);
  } else {
    WinSetWindowPos(frame_, NULLHANDLE, now.x + dx, now.y + dy, 0, 0, SWP_MOVE);
  }
  return true;
}

}  // namespace pm
