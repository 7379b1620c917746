// SPDX-License-Identifier: BSD-2-Clause
// The statistical evaluation of the Sorvex cipher as the AES candidates had
// it (NIST IR 6390 and 6483): binary sequences derived from the cipher in
// nine data categories under many keys and plaintexts, the whole battery run
// on each, proportions and uniformity per statistic, and AES-128 under the
// same rules as a yardstick.
//
// A run is a list of items (category, cipher, sequence) in a fixed order;
// each item can be made and tested alone, so a run can be split into shards
// (item p belongs to shard p mod N), resumed from a journal and spread over
// MPI ranks, and always gives the same p-values.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/tarnix_forms.h"
#include "evaluation/battery.h"

namespace evaluation {

constexpr unsigned kCategoryCount = 9;

struct CategoryInfo {
  unsigned number;          // 1 to 9
  const char* name;         // as results and --stream name it: "key-avalanche", ...
  const char* title;        // "key avalanche", ...
  uint64_t sequences;       // NIST's count
  uint64_t blocks;          // NIST's 128-bit blocks per sequence
};
const CategoryInfo& category_info(unsigned number);
// The category of a name or of its number as text; 0 when none.
unsigned category_from_text(const std::string& text);

enum class Cipher { Sorvex = 0, Aes = 1 };
const char* cipher_name(Cipher cipher);  // "sorvex", "aes"

struct Parameters {
  TARNIX_FORM form = TARNIX_FORM::Fixed;
  uint32_t key_bits = 128;      // of the Sorvex keys; AES-128 always
  uint32_t complexity = 256;
  uint64_t seed = 1;
  uint64_t sequences = 0;       // per category; 0 = the category's own
  uint64_t bits = 0;            // per sequence, a multiple of 128; 0 = the category's own
  std::string preset = "default";
  std::vector<unsigned> categories = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  bool yardstick = true;        // AES beside the cipher
};

// The quick preset: every category shrunk so that the whole run with its
// yardstick takes well under a minute on a many-core machine.
Parameters quick_preset();
// Checks what the options cannot: key bits a multiple of 8 from 128 to 1024,
// bits a multiple of 128 and at least 128. False with a reason.
bool parameters_valid(const Parameters& p, std::string* reason);

// One category of one cipher in a run.
struct Part {
  unsigned category;
  Cipher cipher;
  uint64_t sequences;
  uint64_t blocks;      // per sequence
  uint64_t bits() const { return blocks * 128; }
};
std::vector<Part> run_parts(const Parameters& p);

// The items' place in the run's fixed order.
struct Item {
  size_t part;       // index into run_parts
  uint64_t sequence;
};

// What a run costs.
struct Cost {
  uint64_t sequences = 0;
  uint64_t sorvex_key_setups = 0, aes_key_setups = 0;
  uint64_t sorvex_blocks = 0, aes_blocks = 0;  // cipher calls
  uint64_t bits = 0;                           // bits tested
};
// Of the items of shard `shard` of `shards`.
Cost run_cost(const Parameters& p, unsigned shard = 0, unsigned shards = 1);

// The p-values of a run's items (all, or one shard's).
struct Results {
  Parameters parameters;
  std::vector<Part> parts;
  size_t statistics = 0;                 // p-values per sequence
  // Per part: sequences x statistics p-values, and whether each sequence is in.
  std::vector<std::vector<double>> p_values;
  std::vector<std::vector<bool>> have;
  void reset(const Parameters& p, size_t statistic_count);
  uint64_t done() const;
};

// Core-seconds of a run's phases and its wall time.
struct Timing {
  double key_setups = 0, encryption = 0, statistics = 0, wall = 0;
  unsigned threads = 0;
};

struct RunOptions {
  unsigned threads = 1;
  unsigned shard = 0, shards = 1;
  const std::atomic<bool>* stop = nullptr;                // polled between units of work
  // From one thread at a time: sequences done of total, and the share of the
  // work done (sequences weighted by their key setups, blocks and bits).
  std::function<void(uint64_t done, uint64_t total, double work_done)> progress;
  // Called for each finished sequence (under a lock) before it counts as done.
  std::function<bool(size_t part, uint64_t sequence, const double* p_values)> finished;
};

enum class RunResult { Done, Stopped, NoMemory, JournalFailed };

// Makes and tests every item of the shard that `results` does not hold yet
// (results must be reset for `p` and the battery).
RunResult run_evaluation(const Parameters& p, const Battery& battery, const RunOptions& options, Results* results,
                         Timing* timing);

// The derived blocks of one sequence (blocks x 16 bytes), as the run makes
// them: for --stream and tests. The many-sequences form fills out[k] with
// sequence sequences[k] on `threads` threads (false: no memory, or stopped).
bool make_sequence(const Parameters& p, const Part& part, uint64_t sequence, uint8_t* out);
bool make_sequences(const Parameters& p, const Part& part, const std::vector<uint64_t>& sequences,
                    const std::vector<uint8_t*>& out, unsigned threads, const std::atomic<bool>* stop);

// Measures a few key setups, encryptions and one battery run and scales them
// to the cost: core-seconds of each phase.
Timing estimate_time(const Parameters& p, const Battery& battery, const Cost& cost);

// How many sequences of `part` are made at once: for the categories whose
// keys every sequence shares (7 and 9), as many as fit in 512 MiB (the keys
// are set up once per such batch); for the others enough to keep `threads`
// busy, within the same memory.
size_t batch_sequences(const Part& part, unsigned threads);

// The shard of an item position.
inline unsigned shard_of(uint64_t position, unsigned shards) { return static_cast<unsigned>(position % shards); }

}  // namespace evaluation
