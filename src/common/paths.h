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

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "common/cpu.h"

namespace sorvex {

// The primitives that have more than one path.
// The *_blocks families are the many-blocks-per-call forms of a block cipher,
// chosen apart from its one-block paths.
enum class Primitive : uint8_t {
  aes, serpent, camellia, whirlpool, ripemd, sha1, sha256, aes_blocks, serpent_blocks, rc6_blocks,
  twofish_blocks, cast256_blocks
};
constexpr int kPrimitiveCount = 12;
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
