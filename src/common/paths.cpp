// SPDX-License-Identifier: BSD-2-Clause
// The one process-wide record of the crypto code: the processor probe and the
// choice of each primitive's path. Each part is written once, under the lock,
// and only read afterwards; nothing here allocates.
#include "common/paths.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace sorvex {

namespace detail {
std::atomic<uint8_t> g_path_ready[kPrimitiveCount] = {};
}  // namespace detail

namespace {

#define SORVEX_PATH_FAMILY_NAME(id, family) #id,
constexpr const char* kPrimitiveNames[kPrimitiveCount] = {SORVEX_PATH_FAMILIES(SORVEX_PATH_FAMILY_NAME)};
#undef SORVEX_PATH_FAMILY_NAME
constexpr size_t kPinBytes = 24;
constexpr int kTrials = 7;
// A path other than the portable one must take at most this share of the
// portable path's time to be chosen.
constexpr double kClearMargin = 0.90;

struct Settings {
  bool hardware_off;                           // SORVEX_NO_HW
  bool pinned[kPrimitiveCount];                // SORVEX_PATHS names the primitive
  char pin[kPrimitiveCount][kPinBytes];        // the path it names ("" when too long to match)
  PathProblem problem;                         // malformed entry or unknown primitive
  char entry[sizeof(PathSettingsReport::entry)];
};

// Every member has an initialiser, so the record is constant-initialised:
// it is ready before any code runs, even code run by other files' static
// initialisers.
struct Record {
  std::mutex lock;
  std::atomic<bool> probed{false};
  CpuInfo cpu{};
  Settings settings{};
  PathChoice choice[kPrimitiveCount]{};
};

Record g_record;

void copy_text(char* dst, size_t room, const char* src, size_t n) {
  if (n >= room) n = room - 1;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

bool env_switch_on(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != '\0' && !(v[0] == '0' && v[1] == '\0');
}

void note_problem(Settings& s, PathProblem problem, const char* entry, size_t n) {
  if (s.problem != PathProblem::none) return;
  s.problem = problem;
  copy_text(s.entry, sizeof s.entry, entry, n);
}

// SORVEX_PATHS: comma-separated primitive=path entries.
void parse_pins(Settings& s, const char* text) {
  for (const char* p = text; *p != '\0';) {
    const char* end = std::strchr(p, ',');
    if (end == nullptr) end = p + std::strlen(p);
    const size_t n = static_cast<size_t>(end - p);
    const char* eq = static_cast<const char*>(std::memchr(p, '=', n));
    if (n == 0 || eq == nullptr || eq == p || eq + 1 == end) {
      note_problem(s, PathProblem::malformed, p, n);
    } else {
      const size_t name_n = static_cast<size_t>(eq - p);
      int id = -1;
      for (int i = 0; i < kPrimitiveCount; ++i) {
        if (std::strlen(kPrimitiveNames[i]) == name_n && std::memcmp(kPrimitiveNames[i], p, name_n) == 0) id = i;
      }
      if (id < 0) {
        note_problem(s, PathProblem::unknown_primitive, p, n);
      } else if (s.pinned[id]) {
        note_problem(s, PathProblem::malformed, p, n);  // the same primitive twice
      } else {
        s.pinned[id] = true;
        const size_t path_n = static_cast<size_t>(end - eq - 1);
        if (path_n < kPinBytes) copy_text(s.pin[id], kPinBytes, eq + 1, path_n);
      }
    }
    p = *end == ',' ? end + 1 : end;
  }
}

void probe_locked() {
  if (g_record.probed.load(std::memory_order_relaxed)) return;
  g_record.cpu = probe_cpu();
  Settings& s = g_record.settings;
  s = Settings{};
  s.hardware_off = env_switch_on("SORVEX_NO_HW");
  if (const char* pins = std::getenv("SORVEX_PATHS")) parse_pins(s, pins);
  g_record.probed.store(true, std::memory_order_release);
}

bool supports(CpuFeature f) { return (g_record.cpu.features & (1u << static_cast<unsigned>(f))) != 0; }

double now_ns() {
  using namespace std::chrono;
  return static_cast<double>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

// Times the candidates' jobs in turn, each trial in a rotated order, and
// keeps every candidate's best trial.
void time_paths(const PathFamily& f, const bool* candidate, PathChoice& c) {
  alignas(16) uint8_t scratch[kPathScratchBytes] = {};
  int order[kMaxPaths];
  int n = 0;
  for (int i = 0; i < f.count; ++i) {
    if (!candidate[i]) continue;
    order[n++] = i;
    f.paths[i].job(scratch);  // warms caches and tables
  }
  for (int t = 0; t < kTrials; ++t) {
    for (int k = 0; k < n; ++k) {
      const int i = order[(k + t) % n];
      const double start = now_ns();
      f.paths[i].job(scratch);
      const double took = now_ns() - start;
      if (c.ns[i] == 0 || took < c.ns[i]) c.ns[i] = took;
    }
  }
}

PathChoice make_choice(const PathFamily& f) {
  const double start = now_ns();
  const Settings& s = g_record.settings;
  const int id = static_cast<int>(f.id);
  PathChoice c{};
  c.reason = PathReason::measured;
  bool candidate[kMaxPaths] = {};
  for (int i = 0; i < f.count; ++i) c.supported[i] = supports(f.paths[i].needs);
  if (s.hardware_off) {
    // No instruction of a hardware path runs, not even its known answers.
    c.reason = PathReason::switched_off;
    c.passed[0] = f.paths[0].known_answers();
    candidate[0] = true;
    if (s.pinned[id] && std::strcmp(s.pin[id], f.paths[0].name) != 0) c.problem = PathProblem::hardware_off;
    time_paths(f, candidate, c);
    c.choice_ns = now_ns() - start;
    return c;
  }
  // A pin that can be honoured runs the named path alone: no other path's
  // instructions run, as a pin may be there to keep a path off.
  int pinned = -1;
  if (s.pinned[id]) {
    for (int i = 0; i < f.count; ++i) {
      if (std::strcmp(s.pin[id], f.paths[i].name) == 0) pinned = i;
    }
    if (pinned < 0) {
      c.problem = PathProblem::unknown_path;
    } else if (!c.supported[pinned]) {
      c.problem = PathProblem::unsupported_path;
      pinned = -1;
    } else if (!(c.passed[pinned] = f.paths[pinned].known_answers())) {
      c.problem = PathProblem::failed_known_answers;
      pinned = -1;
    }
  }
  if (pinned >= 0) {
    candidate[pinned] = true;
    time_paths(f, candidate, c);
    c.chosen = static_cast<uint8_t>(pinned);
    c.reason = PathReason::pinned;
    c.choice_ns = now_ns() - start;
    return c;
  }
  for (int i = 0; i < f.count; ++i) {
    if (c.supported[i]) c.passed[i] = f.paths[i].known_answers();
    // A path that fails its known answers is never chosen; the portable one
    // stays the fallback whatever happens (the self-test reports it).
    candidate[i] = i == 0 || (c.supported[i] && c.passed[i]);
  }
  time_paths(f, candidate, c);
  int best = 0;
  for (int i = 1; i < f.count; ++i) {
    if (candidate[i] && c.ns[i] < kClearMargin * c.ns[0] && c.ns[i] < c.ns[best]) best = i;
  }
  c.chosen = static_cast<uint8_t>(best);
  c.choice_ns = now_ns() - start;
  return c;
}

}  // namespace

const char* primitive_name(Primitive p) { return kPrimitiveNames[static_cast<int>(p)]; }

const CpuInfo& process_cpu() {
  if (!g_record.probed.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> hold(g_record.lock);
    probe_locked();
  }
  return g_record.cpu;
}

namespace detail {

int choose_path(const PathFamily& family) {
  const int id = static_cast<int>(family.id);
  std::lock_guard<std::mutex> hold(g_record.lock);
  const uint8_t ready = g_path_ready[id].load(std::memory_order_relaxed);
  if (ready != 0) return ready - 1;
  probe_locked();
  g_record.choice[id] = make_choice(family);
  g_path_ready[id].store(static_cast<uint8_t>(g_record.choice[id].chosen + 1), std::memory_order_release);
  return g_record.choice[id].chosen;
}

}  // namespace detail

const PathChoice& path_choice(const PathFamily& family) {
  path_index(family);
  return g_record.choice[static_cast<int>(family.id)];
}

PathSettingsReport check_path_settings(const PathFamily* const* families, int count) {
  PathSettingsReport report{};
  for (int i = 0; i < count; ++i) path_choice(*families[i]);
  const Settings& s = g_record.settings;
  if (s.problem != PathProblem::none) {
    report.problem = s.problem;
    std::memcpy(report.entry, s.entry, sizeof report.entry);
    return report;
  }
  for (int i = 0; i < count; ++i) {
    const int id = static_cast<int>(families[i]->id);
    const PathChoice& c = g_record.choice[id];
    if (c.problem == PathProblem::none) continue;
    report.problem = c.problem;
    const size_t name_n = std::strlen(kPrimitiveNames[id]);
    copy_text(report.entry, sizeof report.entry, kPrimitiveNames[id], name_n);
    if (name_n + 1 < sizeof report.entry) {
      report.entry[name_n] = '=';
      copy_text(report.entry + name_n + 1, sizeof report.entry - name_n - 1, s.pin[id], std::strlen(s.pin[id]));
    }
    return report;
  }
  return report;
}

}  // namespace sorvex
