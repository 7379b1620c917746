// SPDX-License-Identifier: BSD-2-Clause
#include "common/threads.h"

#include <pthread.h>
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

namespace {

// The probe threads wait until the caller has started as many as it can, so
// that they all exist at once as a team would.
struct Gate {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t open = PTHREAD_COND_INITIALIZER;
  bool released = false;
};

extern "C" void* wait_at_gate(void* arg) {
  Gate* gate = static_cast<Gate*>(arg);
  pthread_mutex_lock(&gate->mutex);
  while (!gate->released) pthread_cond_wait(&gate->open, &gate->mutex);
  pthread_mutex_unlock(&gate->mutex);
  return nullptr;
}

}  // namespace

unsigned startable_threads(unsigned wanted) {
  constexpr unsigned kMost = 4 * CPU_SETSIZE;  // max_threads() of the largest mask
  wanted = std::min(wanted, kMost);
  if (wanted <= 1) return wanted;
  Gate gate;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 64 * 1024);
  pthread_t started[kMost - 1];
  unsigned n = 0;
  while (n < wanted - 1 && pthread_create(&started[n], &attr, wait_at_gate, &gate) == 0) ++n;
  pthread_mutex_lock(&gate.mutex);
  gate.released = true;
  pthread_cond_broadcast(&gate.open);
  pthread_mutex_unlock(&gate.mutex);
  for (unsigned i = 0; i < n; ++i) pthread_join(started[i], nullptr);
  pthread_attr_destroy(&attr);
  return n + 1;
}

unsigned wanted_threads(unsigned requested) {
  unsigned n = requested;
  if (n == 0) n = omp_threads_from_text(std::getenv("OMP_NUM_THREADS"));
  if (n == 0) n = affinity_cpus();
  return std::min(n, max_threads());
}

unsigned thread_count(unsigned requested) { return startable_threads(wanted_threads(requested)); }

}  // namespace sorvex
