// The sound server's simple API for the terminal back end, loaded when a tone is first played
// instead of linked: libpulse brings the X libraries with it (libX11, libxcb), which a server
// that runs the console over SSH does not have. Without libpulse-simple.so.0 a tone finds no
// server, as when none runs.
#ifdef PM_HAVE_PULSE
#include <dlfcn.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <mutex>

namespace {

struct PulseSimple {
  decltype(&::pa_simple_new) create = nullptr;
  decltype(&::pa_simple_write) write = nullptr;
  decltype(&::pa_simple_drain) drain = nullptr;
  decltype(&::pa_simple_free) free = nullptr;
};

const PulseSimple& Library() {
  static PulseSimple library;
  static std::once_flag once;
  std::call_once(once, [] {
    void* handle = dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    PulseSimple found;
    found.create = reinterpret_cast<decltype(found.create)>(dlsym(handle, "pa_simple_new"));
    found.write = reinterpret_cast<decltype(found.write)>(dlsym(handle, "pa_simple_write"));
    found.drain = reinterpret_cast<decltype(found.drain)>(dlsym(handle, "pa_simple_drain"));
    found.free = reinterpret_cast<decltype(found.free)>(dlsym(handle, "pa_simple_free"));
    if (found.create && found.write && found.drain && found.free) library = found;
  });
  return library;
}

}  // namespace

extern "C" {

pa_simple* pa_simple_new(const char* server, const char* name, pa_stream_direction_t dir, const char* dev,
                         const char* stream_name, const pa_sample_spec* ss, const pa_channel_map* map,
                         const pa_buffer_attr* attr, int* error) {
  const PulseSimple& library = Library();
  if (library.create == nullptr) {
    if (error != nullptr) *error = PA_ERR_NOTSUPPORTED;
    return nullptr;
  }
  return library.create(server, name, dir, dev, stream_name, ss, map, attr, error);
}

// The others are reached only with a stream pa_simple_new made, so the library is there.
int pa_simple_write(pa_simple* s, const void* data, size_t bytes, int* error) {
  return Library().write(s, data, bytes, error);
}
int pa_simple_drain(pa_simple* s, int* error) { return Library().drain(s, error); }
void pa_simple_free(pa_simple* s) { Library().free(s); }

}  // extern "C"
#endif  // PM_HAVE_PULSE
