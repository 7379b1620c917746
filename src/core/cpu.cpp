#include "core/cpu.h"

#include <cstdlib>

namespace sorvex {

bool hardware_disabled_by_environment() {
  const char* v = std::getenv("SORVEX_NO_HW");
  return v != nullptr && v[0] != '\0' && !(v[0] == '0' && v[1] == '\0');
}

}  // namespace sorvex
