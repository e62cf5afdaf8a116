/*
 * Keeps parameter values as raw bytes in each window's record, under their ids. A query starts at
 * the window and climbs through InheritFrom, owner before parent, until a record has one of the
 * wanted ids.
 */
#include "presentation_params.h"

#include <algorithm>
#include <cstring>

namespace pm {

std::string ParamText(const std::vector<char>& value) {
  return std::string(value.data(), strnlen(value.data(), value.size()));
}

Window* InheritFrom(Window* w) {
  Window* next = Find(w->owner);
  if (next == nullptr) next = Find(w->parent);
  return next;
}

bool StorePresParam(Window* w, ULONG id, ULONG cbParam, const void* value) {
  const char* bytes = static_cast<const char*>(value);
  std::vector<char> stored(bytes, bytes + cbParam);
  // The text is cut at its first zero and given exactly one back: "10.Helv" followed by a zero and
  // stray bytes is stored as 8 bytes.
  if (id == PP_FONTNAMESIZE) {
    std::string text = ParamText(stored);
    if (text.empty()) return false;
    stored.assign(text.begin(), text.end());
    stored.push_back('\0');
  }
  w->presParams[id] = std::move(stored);
  return true;
}

}  // namespace pm

using pm::Window;

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* foundId, ULONG cbBuffer, void* buffer, ULONG options) {
  Window* w = pm::Find(hwnd);
  if (w == nullptr || buffer == nullptr || cbBuffer == 0) return 0;
  for (Window* at = w; at != nullptr; at = (options & QPF_NOINHERIT) ? nullptr : pm::InheritFrom(at)) {
    // Both ids are tried before climbing, so a window's own id2 wins over its owner's id1.
    for (ULONG id : {id1, id2}) {
      if (id == 0) continue;
      auto it = at->presParams.find(id);
      if (it == at->presParams.end()) continue;
      ULONG n = std::min<ULONG>(cbBuffer, static_cast<ULONG>(it->second.size()));
      std::memcpy(buffer, it->second.data(), n);
      if (foundId) *foundId = id;
      return n;
    }
  }
  return 0;
}
