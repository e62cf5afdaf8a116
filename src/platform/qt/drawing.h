// Presentation spaces: a painter (or none, for metrics only) and the height that turns the old
// platform's bottom-up coordinates into Qt's.
#pragma once

#include <QFont>
#include <QPainter>

#include <memory>

#include "pm_internal.h"

struct PresentationSpace {
  HWND hwnd = NULLHANDLE;
  QWidget* widget = nullptr;
  QPainter* painter = nullptr;  // null: drawing goes nowhere
  std::unique_ptr<QPainter> ownPainter;
  int height = 0;  // y flip reference
  QFont font;
  QColor background;  // what CLR_BACKGROUND means here
};

namespace pm {
QRect ToQtRect(const PresentationSpace* ps, const RECTL& r);
}
