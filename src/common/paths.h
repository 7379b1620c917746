// SPDX-License-Identifier: BSD-2-Clause
// Named paths: every implementation of a primitive (its portable C form, and
// forms for particular instruction sets) is a path with a name, and the
// public functions of the primitive run the one path chosen for this process.
//
// The choice is made once per process and primitive, at the first call, and
// kept in one write-once table:
//   - SORVEX_NO_HW set to anything but empty or "0": the portable path;
//   - SORVEX_PATHS=primitive=path,... (for example serpent=portable,aes=aesni):
//     the named path, if the processor supports it and it passes its known
//     answers; no other path of that primitive runs;
//   - otherwise by measurement: every path the processor supports runs its
//     known answers, then a short job of the primitive, interleaved with the
//     other candidates, best of several trials; a path other than the
//     portable one is taken only when it beats the portable one clearly.
// All paths give identical results. A setting that cannot be honoured (an
// unknown primitive or path, a path this processor lacks) never stops a
// primitive: it keeps the measured choice, and check_path_settings() reports
// the problem so that a program can refuse to start.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/cpu.h"
#include "common/path_families.h"

namespace sorvex {

// The primitives that have more than one path (common/path_families.h).
#define SORVEX_PATH_FAMILY_ID(id, family) id,
enum class Primitive : uint8_t { SORVEX_PATH_FAMILIES(SORVEX_PATH_FAMILY_ID) };
#undef SORVEX_PATH_FAMILY_ID
#define SORVEX_PATH_FAMILY_ONE(id, family) +1
constexpr int kPrimitiveCount = 0 SORVEX_PATH_FAMILIES(SORVEX_PATH_FAMILY_ONE);
#undef SORVEX_PATH_FAMILY_ONE
constexpr int kMaxPaths = 4;

// The name used in SORVEX_PATHS and in reports ("aes", "serpent", ...).
const char* primitive_name(Primitive p);

// Room a path's timing job may use at `scratch` (16-byte aligned).
constexpr size_t kPathScratchBytes = 4096;

// One implementation of a primitive.
struct PathInfo {
  const char* name;                   // "portable", "aesni", "avx512", ...
  CpuFeature needs;                   // none for the portable path
  bool (*known_answers)();            // the published vectors on this path
  void (*job)(uint8_t* scratch);      // a short typical job, for the timing
};

// All paths of one primitive; paths[0] is the portable one.
struct PathFamily {
  Primitive id;
  const PathInfo* paths;
  int count;
};

#define SORVEX_PATH_FAMILY_DECLARE(id, family) extern const PathFamily family;
SORVEX_PATH_FAMILIES(SORVEX_PATH_FAMILY_DECLARE)
#undef SORVEX_PATH_FAMILY_DECLARE

// The name and the need of one path, listed in the same order as the
// family's table of operations.
struct PathName {
  const char* name;  // "portable", "aesni", ...
  CpuFeature needs;  // none for the portable path
};

// A table entry for x86 builds only (x86-64 and 32-bit x86), and one for
// x86-64 builds only: a hardware path's operations and its name are listed
// with it, so that one table serves every build.
#if defined(__x86_64__) || defined(__i386__)
#define SORVEX_ON_X86(...) __VA_ARGS__,
#else
#define SORVEX_ON_X86(...)
#endif
#if defined(__x86_64__)
#define SORVEX_ON_X86_64(...) __VA_ARGS__,
#else
#define SORVEX_ON_X86_64(...)
#endif

namespace detail {
template <const auto& Paths, const auto& Names, auto KnownAnswers, auto Job>
struct PathInfoTable {
  static constexpr int kCount = static_cast<int>(sizeof Names / sizeof Names[0]);
  static_assert(sizeof Paths / sizeof Paths[0] == sizeof Names / sizeof Names[0], "one name per path");
  static_assert(kCount <= kMaxPaths, "too many paths for one family");
  template <int I>
  static bool known_answers() {
    return KnownAnswers(Paths[I]);
  }
  template <int I>
  static void job(uint8_t* scratch) {
    Job(Paths[I], scratch);
  }
  template <int... I>
  static constexpr std::array<PathInfo, kCount> make(std::integer_sequence<int, I...>) {
    return {{PathInfo{Names[I].name, Names[I].needs, &known_answers<I>, &job<I>}...}};
  }
  static constexpr std::array<PathInfo, kCount> kInfo = make(std::make_integer_sequence<int, kCount>{});
};
}  // namespace detail

// The family `Id` over the table of operations `Paths` (paths[0] the
// portable one) and their names `Names`: each path's known answers are
// KnownAnswers(Paths[i]) and its timing job Job(Paths[i], scratch).
template <Primitive Id, const auto& Paths, const auto& Names, auto KnownAnswers, auto Job>
constexpr PathFamily path_family() {
  using Table = detail::PathInfoTable<Paths, Names, KnownAnswers, Job>;
  return PathFamily{Id, Table::kInfo.data(), Table::kCount};
}

// Why a path was chosen.
enum class PathReason : uint8_t {
  measured,      // fastest by the timing
  pinned,        // named in SORVEX_PATHS
  switched_off,  // SORVEX_NO_HW keeps the portable path
};

// What is wrong with the settings, if anything.
enum class PathProblem : uint8_t {
  none,
  malformed,             // an entry of SORVEX_PATHS is not primitive=path
  unknown_primitive,     // SORVEX_PATHS names a primitive without paths
  unknown_path,          // ... or a path the primitive does not have
  unsupported_path,      // ... or a path this processor cannot run
  failed_known_answers,  // ... or a path that failed its known answers
  hardware_off,          // ... a hardware path while SORVEX_NO_HW is set
};

// The record of one primitive's choice.
struct PathChoice {
  uint8_t chosen;               // index into the family's paths
  PathReason reason;
  PathProblem problem;          // with this primitive's SORVEX_PATHS entry
  bool supported[kMaxPaths];    // the processor has what the path needs
  bool passed[kMaxPaths];       // known answers matched (only supported paths run)
  double ns[kMaxPaths];         // best trial of the timing job; 0 where not timed
  double choice_ns;             // wall time the choice took
};

namespace detail {
// chosen + 1 per primitive once its choice is made, 0 before.
extern std::atomic<uint8_t> g_path_ready[kPrimitiveCount];
int choose_path(const PathFamily& family);
}  // namespace detail

// The index of the path the public functions of `family` run.
inline int path_index(const PathFamily& family) {
  const uint8_t v = detail::g_path_ready[static_cast<int>(family.id)].load(std::memory_order_acquire);
  if (__builtin_expect(v != 0, 1)) return v - 1;
  return detail::choose_path(family);
}

namespace detail {
template <const PathFamily& Family, const auto& Paths, auto Member, typename... Args>
__attribute__((noinline, cold)) void call_path_first_use(Args... args) {
  (Paths[choose_path(Family)].*Member)(args...);
}
}  // namespace detail

// Calls member `Member` of the chosen path of `Family` (in its table `Paths`)
// with `args`. The first use, which makes the choice, runs in a function of
// its own; so once the choice is made the call is a load, a test and a jump
// into the path, without the stack frame that a call to the chooser on the
// way would cost every call of a one-block cipher.
template <const PathFamily& Family, const auto& Paths, auto Member, typename... Args>
inline void call_path(Args... args) {
  const uint8_t v = detail::g_path_ready[static_cast<int>(Family.id)].load(std::memory_order_acquire);
  if (__builtin_expect(v == 0, 0)) return detail::call_path_first_use<Family, Paths, Member, Args...>(args...);
  (Paths[v - 1].*Member)(args...);
}

// The full record of the choice (making it if not made yet).
const PathChoice& path_choice(const PathFamily& family);

// The outcome of SORVEX_PATHS and SORVEX_NO_HW over all families.
struct PathSettingsReport {
  PathProblem problem;  // the first problem found, or none
  char entry[48];       // the SORVEX_PATHS entry concerned ("" for none)
};

// Makes the choice of every family and reports the first setting that could
// not be honoured.
PathSettingsReport check_path_settings(const PathFamily* const* families, int count);

// The processor probe of this process, taken once (see common/cpu.h).
const CpuInfo& process_cpu();

}  // namespace sorvex
