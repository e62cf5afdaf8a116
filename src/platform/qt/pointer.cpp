// Pointers (icons) of the program's own resources.
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <map>

#include "pm_internal.h"

namespace {

// Keeps registered pixel images by resource id and turns them into icons known by handle. An image
// must be registered before WinLoadPointer can find it; each successful load builds a new icon
// under a new handle, even for the same id, and IconOf looks it up.
struct PointerImage {
  int width = 0;
  int height = 0;
  std::vector<ULONG> argb;
};

std::map<ULONG, PointerImage>& Registered() {
  static std::map<ULONG, PointerImage> images;
  return images;
}

std::map<HPOINTER, QIcon>& Loaded() {
  static std::map<HPOINTER, QIcon> icons;
  return icons;
}

// Starts at 1 because 0 is the answer of a failed load.
HPOINTER nextPointer = 1;
int loads = 0;

}  // namespace

void PmRegisterPointer(ULONG id, int width, int height, const ULONG* argb) {
  if (argb == nullptr || width <= 0 || height <= 0) return;
  Registered()[id] = PointerImage{width, height, std::vector<ULONG>(argb, argb + width * height)};
}

HPOINTER WinLoadPointer(HWND, HMODULE, ULONG id) {
  auto it = Registered().find(id);
  if (it == Registered().end()) return 0;
  const PointerImage& image = it->second;
  // This QImage only borrows the registered pixels; the copy below gives the icon its own, so
  // registering the id again cannot disturb it.
  QImage picture(reinterpret_cast<const uchar*>(image.argb.data()), image.width, image.height, QImage::Format_ARGB32);
  HPOINTER handle = nextPointer++;
  Loaded()[handle] = QIcon(QPixmap::fromImage(picture.copy()));
  ++loads;
  return handle;
}

// How many times a pointer was loaded (the icon is meant to be loaded once).
int PmPointerLoads() { return loads; }

namespace pm {
QIcon IconOf(HPOINTER pointer) {
  auto it = Loaded().find(pointer);
  // An unknown handle, 0 included, gives a null icon.
  return it == Loaded().end() ? QIcon() : it->second;
}
}  // namespace pm
