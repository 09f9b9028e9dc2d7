/*
 * Looks up and sets the back-end pointer held in TheMachine().
 */
#include "platform/backend.h"

#include <stdexcept>

#include "platform/machine.h"

namespace platform {

Backend& CurrentBackend() {
  Backend* backend = TheMachine().backend;
  if (!backend) throw std::logic_error("no platform back end installed");
  return *backend;
}

// Null when no back end is installed, where CurrentBackend throws instead.
Backend* CurrentBackendOrNull() { return TheMachine().backend; }

void SetBackend(Backend* backend) { TheMachine().backend = backend; }

}  // namespace platform
