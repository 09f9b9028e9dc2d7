#include "platform/backend.h"

#include <stdexcept>

namespace platform {

namespace {
Backend* g_backend = nullptr;
}

Backend& CurrentBackend() {
  if (!g_backend) throw std::logic_error("no platform back end installed");
  return *g_backend;
}

Backend* CurrentBackendOrNull() { return g_backend; }

void SetBackend(Backend* backend) { g_backend = backend; }

}  // namespace platform
