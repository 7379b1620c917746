#include "common/threads.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>

namespace sorvex {

unsigned affinity_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n > 0 ? static_cast<unsigned>(n) : 1u;
}

unsigned max_threads() { return 4 * affinity_cpus(); }

unsigned omp_threads_from_text(const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  unsigned long value = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<unsigned long>(*p - '0');
    if (value > 1000000) return 0;
  }
  if (p == text) return 0;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '\0' && *p != ',') return 0;
  return static_cast<unsigned>(value);
}

unsigned thread_count(unsigned requested) {
  unsigned n = requested;
  if (n == 0) n = omp_threads_from_text(std::getenv("OMP_NUM_THREADS"));
  if (n == 0) n = affinity_cpus();
  return std::min(n, max_threads());
}

}  // namespace sorvex
