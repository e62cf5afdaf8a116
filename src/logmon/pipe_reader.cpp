// NPipe: the client end of one named pipe, over the layer's pipe client.
#include <cstdio>

#include "logmon/pipe_reader.h"

NPipe::~NPipe() { Close(); }

void NPipe::SetName(const char* text) {
  std::snprintf(name, sizeof name, "%s", text != nullptr ? text : "");
  unnamed = 0;
}

APIRET NPipe::Open() {
  if (opened.load() != 0 || unnamed != 0) return static_cast<APIRET>(-1);
  int rc = client.Open(name);
  if (rc == 0) opened.store(1);
  return static_cast<APIRET>(rc);
}

APIRET NPipe::Close() {
  // The reader (after a failed read) and the window thread (at a stop) may both close.
  if (opened.exchange(0) == 0) return static_cast<APIRET>(-1);
  client.Close();
  return NO_ERROR;
}

ULONG NPipe::Read(char* buffer, ULONG count) {
  int n = client.ReadLine(buffer, static_cast<int>(count));
  if (n < 0) {
    Close();
    return 0;
  }
  return static_cast<ULONG>(n);
}

void NPipe::Wait(ULONG ms) { client.Wait(ms); }

bool NPipe::Pause(ULONG ms) { return client.Pause(ms); }

void NPipe::Wake() { client.Wake(); }
