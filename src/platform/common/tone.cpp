// Speaker tones through the sound server, or the terminal's bell where the back end rings one
// instead (a console over SSH has no speaker of its user's). Without either, a tone still takes
// its time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#ifdef PM_HAVE_PULSE
#include <pulse/error.h>
#include <pulse/simple.h>
#endif

#include "pm/testing.h"
#include "pm/pm.h"

namespace {

std::mutex sinkMutex;
std::function<void(ULONG, ULONG)> toneSink;
std::atomic<void (*)()> toneBell{nullptr};

bool PlayThroughServer(ULONG frequency, ULONG durationMs) {
#ifdef PM_HAVE_PULSE
  constexpr int kRate = 22050;
  // The tone goes out in slices of a tenth of a second: its memory does not grow with its length.
  constexpr std::size_t kSlice = kRate / 10;
  pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
  int error = 0;
  pa_simple* stream =
      pa_simple_new(nullptr, "orvex", PA_STREAM_PLAYBACK, nullptr, "tone", &spec, nullptr, nullptr, &error);
  if (stream == nullptr) return false;
  const std::uint64_t total = static_cast<std::uint64_t>(kRate) * durationMs / 1000;
  const double step = 2 * M_PI * frequency / kRate;
  std::vector<std::int16_t> samples(kSlice);
  bool ok = true;
  for (std::uint64_t done = 0; ok && done < total; done += samples.size()) {
    samples.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kSlice, total - done)));
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<std::int16_t>(8000 * std::sin(step * static_cast<double>((done + i) % kRate)));
    ok = pa_simple_write(stream, samples.data(), samples.size() * sizeof(std::int16_t), &error) == 0;
  }
  ok = ok && pa_simple_drain(stream, &error) == 0;
  pa_simple_free(stream);
  return ok;
#else
  (void)frequency;
  (void)durationMs;
  return false;
#endif
}

}  // namespace

APIRET DosBeep(ULONG frequency, ULONG durationMs) {
  {
    std::lock_guard lock(sinkMutex);
    if (toneSink) {
      toneSink(frequency, durationMs);
      return NO_ERROR;
    }
  }
  auto start = std::chrono::steady_clock::now();
  if (void (*bell)() = toneBell.load()) {
    bell();
    std::this_thread::sleep_until(start + std::chrono::milliseconds(durationMs));
    return NO_ERROR;
  }
  if (frequency < 37 || frequency > 32767 || !PlayThroughServer(frequency, durationMs)) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(durationMs));
  }
  return NO_ERROR;
}

void PmSetToneSink(std::function<void(ULONG, ULONG)> sink) {
  std::lock_guard lock(sinkMutex);
  toneSink = std::move(sink);
}

namespace pm {
void SetToneBell(void (*bell)()) { toneBell.store(bell); }
}  // namespace pm
