// SPDX-License-Identifier: BSD-2-Clause
#include "evaluation/evaluation.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "cipher/aes.h"
#include "common/bytes.h"
#include "core/tarnix.h"
#include "core/tarnix_blocks.h"
#include "evaluation/inputs.h"

namespace evaluation {

namespace {

const CategoryInfo kCategories[kCategoryCount] = {
    {1, "key-avalanche", "key avalanche", 384, 8192},
    {2, "plaintext-avalanche", "plaintext avalanche", 384, 8192},
    {3, "plaintext-ciphertext-correlation", "plaintext/ciphertext correlation", 128, 8192},
    {4, "cbc-mode", "CBC mode", 300, 8192},
    {5, "random-plaintext-keys", "random plaintext/random keys", 128, 8128},
    {6, "low-density-plaintext", "low-density plaintext", 128, 8257},
    {7, "low-density-keys", "low-density keys", 128, 8257},
    {8, "high-density-plaintext", "high-density plaintext", 128, 8257},
    {9, "high-density-keys", "high-density keys", 128, 8257},
};

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The calling thread's processor time: the phases' split counts work done,
// not time spent waiting for a core on a shared machine.
double cpu_now() {
  struct timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// One key of one cipher, set up; E of the evaluation. For the chained form E
// is the keyed chained stream from block 0: every call starts a fresh chain.
class Keyed {
 public:
  Keyed(const Parameters& p, Cipher cipher) : p_(p), cipher_(cipher) {}
  ~Keyed() { release(); }
  Keyed(const Keyed&) = delete;
  Keyed& operator=(const Keyed&) = delete;

  size_t key_bytes() const { return cipher_ == Cipher::Aes ? 16 : p_.key_bits / 8; }

  bool setup(const uint8_t* key) {
    release();
    if (cipher_ == Cipher::Aes) {
      aes_key_setup(&aes_, key, 128);
    } else {
      if (TARNIX_key_setup(key, &ctx_, p_.key_bits, p_.complexity) != 0) return false;
      TARNIX_CBC_start(&ctx_, 0);
      TARNIX_CBC_get_state(&ctx_, &start_);
    }
    keyed_ = true;
    return true;
  }

  // `blocks` blocks, each encrypted alone.
  void encrypt(const uint8_t* in, uint8_t* out, size_t blocks) const {
    if (cipher_ == Cipher::Aes) {
      for (size_t i = 0; i < blocks; ++i) {
        std::memcpy(out + 16 * i, in + 16 * i, 16);
        aes_encrypt(&aes_, out + 16 * i);
      }
      return;
    }
    uint8_t work[16 * TARNIX_BATCH_BLOCKS];
    for (size_t done = 0; done < blocks;) {
      const size_t n = std::min(blocks - done, TARNIX_BATCH_BLOCKS);
      std::memcpy(work, in + 16 * done, 16 * n);
      if (p_.form == TARNIX_FORM::Fixed) {
        TARNIX_encrypt_cascade_blocks(&ctx_, work, out + 16 * done, n);
      } else if (p_.form == TARNIX_FORM::Variable) {
        TARNIX_encrypt_max_var_cascade_blocks(&ctx_, work, out + 16 * done, n);
      } else {
        for (size_t i = 0; i < n; ++i) {
          TARNIX_CBC_STATE s = start_;
          TARNIX_CBC_encrypt_cascade_range(&ctx_, &s, work + 16 * i, out + 16 * (done + i), 1);
        }
      }
      done += n;
    }
  }

  void release() {
    if (!keyed_) return;
    if (cipher_ == Cipher::Aes) sorvex::wipe(&aes_, sizeof aes_);
    else TARNIX_release_key(&ctx_);
    keyed_ = false;
  }

 private:
  const Parameters& p_;
  Cipher cipher_;
  TARNIX_CTX ctx_{};
  AES_CTX aes_{};
  TARNIX_CBC_STATE start_{};
  bool keyed_ = false;
};

void flip(uint8_t* bytes, uint64_t bit) { bytes[bit >> 3] ^= static_cast<uint8_t>(0x80u >> (bit & 7)); }

void xor_into(uint8_t* out, const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < 16; ++i) out[i] = a[i] ^ b[i];
}

// Per-thread sums of the phases.
struct PhaseClock {
  double key_setups = 0, encryption = 0;
};

// Makes the derived blocks of the sequences `sequences` of `part` into
// out[k] (part.blocks x 16 bytes each) on `threads` threads.
class Generator {
 public:
  Generator(const Parameters& p, const InputGenerator& inputs, const Part& part)
      : p_(p), in_(inputs), part_(part), key_bytes_(part.cipher == Cipher::Aes ? 16 : p.key_bits / 8),
        key_bits_(static_cast<unsigned>(key_bytes_ * 8)) {}

  // Called from the threads after each unit of work with the share of the
  // whole call it was.
  std::function<void(double share)> unit_done;

  bool run(const std::vector<uint64_t>& sequences, const std::vector<uint8_t*>& out, unsigned threads,
           const std::atomic<bool>* stop, std::vector<PhaseClock>* clocks) {
    const unsigned c = part_.category;
    if (c == 1 || c == 2) return run_avalanche(sequences, out, threads, stop, clocks);
    if (c == 7 || c == 9) return run_shared_keys(sequences, out, threads, stop, clocks);
    return run_fresh_keys(sequences, out, threads, stop, clocks);
  }

 private:
  // Units 0 .. units-1 on `threads` threads, until one fails (no memory) or
  // a stop is asked for. unit(u, &setups) makes unit u and adds the
  // processor time of its key setups to `setups`; the rest of its time
  // counts as encryption.
  template <typename Unit>
  bool run_units(int64_t units, unsigned threads, const std::atomic<bool>* stop, std::vector<PhaseClock>* clocks,
                 const Unit& unit) {
    std::atomic<bool> no_memory{false};
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int64_t u = 0; u < units; ++u) {
      if (no_memory.load() || (stop && stop->load())) continue;
      PhaseClock& clock = (*clocks)[omp_get_thread_num()];
      const double t0 = cpu_now();
      double setups = 0;
      if (!unit(u, &setups)) {
        no_memory = true;
        continue;
      }
      clock.key_setups += setups;
      clock.encryption += cpu_now() - t0 - setups;
      if (unit_done) unit_done(1.0 / static_cast<double>(units));
    }
    return !no_memory;
  }

  // Sets `keyed` up with `key`, adding the processor time to `setups`.
  static bool timed_setup(Keyed* keyed, const uint8_t* key, double* setups) {
    const double t0 = cpu_now();
    const bool ok = keyed->setup(key);
    *setups += cpu_now() - t0;
    return ok;
  }

  // The same, then wipes the key.
  static bool timed_setup_wiped(Keyed* keyed, std::vector<uint8_t>* key, double* setups) {
    const bool ok = timed_setup(keyed, key->data(), setups);
    sorvex::wipe(key->data(), key->size());
    return ok;
  }

  // Category 1: E(0) under a base key and under each of its k one-bit flips.
  bool key_flips(uint32_t seq, uint64_t g, uint64_t count, uint8_t* o, double* setups) const {
    std::vector<uint8_t> key(key_bytes_), flipped(key_bytes_);
    in_.value(part_.category, Purpose::Key, seq, g, key.data(), key_bytes_);
    Keyed keyed(p_, part_.cipher);
    const uint8_t zero_block[16] = {};
    uint8_t base[16], changed[16];
    bool ok = timed_setup(&keyed, key.data(), setups);
    if (ok) keyed.encrypt(zero_block, base, 1);
    for (uint64_t i = 0; i < count && ok; ++i) {
      std::memcpy(flipped.data(), key.data(), key_bytes_);
      flip(flipped.data(), i);
      ok = timed_setup(&keyed, flipped.data(), setups);
      if (!ok) break;
      keyed.encrypt(zero_block, changed, 1);
      xor_into(o + 16 * i, base, changed);
    }
    sorvex::wipe(key.data(), key.size());
    sorvex::wipe(flipped.data(), flipped.size());
    return ok;
  }

  // Category 2: a base plaintext and each of its 128 one-bit flips under the
  // zero key.
  void plaintext_flips(const Keyed& zero, uint32_t seq, uint64_t g, uint64_t count, uint8_t* o) const {
    uint8_t plain[16], flips[16 * 129], cipher[16 * 129];
    in_.value(part_.category, Purpose::Plaintext, seq, g, plain, 16);
    std::memcpy(flips, plain, 16);
    for (uint64_t i = 0; i < count; ++i) {
      std::memcpy(flips + 16 * (i + 1), plain, 16);
      flip(flips + 16 * (i + 1), i);
    }
    zero.encrypt(flips, cipher, count + 1);
    for (uint64_t i = 0; i < count; ++i) xor_into(o + 16 * i, cipher, cipher + 16 * (i + 1));
  }

  // Categories 1 and 2: units of one base key (or plaintext) and its k (or
  // 128) flips.
  bool run_avalanche(const std::vector<uint64_t>& sequences, const std::vector<uint8_t*>& out, unsigned threads,
                     const std::atomic<bool>* stop, std::vector<PhaseClock>* clocks) {
    const unsigned c = part_.category;
    const uint64_t blocks = part_.blocks;
    const uint64_t width = c == 1 ? key_bits_ : 128;
    const uint64_t groups = (blocks + width - 1) / width;
    std::unique_ptr<Keyed> zero;
    if (c == 2) {
      zero = std::make_unique<Keyed>(p_, part_.cipher);
      std::vector<uint8_t> key(key_bytes_, 0);
      if (!timed_setup(zero.get(), key.data(), &(*clocks)[0].key_setups)) return false;
    }
    const int64_t units = static_cast<int64_t>(sequences.size() * groups);
    return run_units(units, threads, stop, clocks, [&](int64_t u, double* setups) {
      const size_t k = static_cast<size_t>(u / static_cast<int64_t>(groups));
      const uint64_t g = static_cast<uint64_t>(u) % groups;
      const uint64_t first = g * width, count = std::min(width, blocks - first);
      uint8_t* o = out[k] + 16 * first;
      const uint32_t seq = static_cast<uint32_t>(sequences[k]);
      if (c == 1) return key_flips(seq, g, count, o, setups);
      plaintext_flips(*zero, seq, g, count, o);
      return true;
    });
  }

  // Categories 7 and 9: the keys of weight 0, 1, 2 (or their complements)
  // are the same for every sequence: each is set up once and encrypts every
  // sequence's plaintext.
  bool run_shared_keys(const std::vector<uint64_t>& sequences, const std::vector<uint8_t*>& out, unsigned threads,
                       const std::atomic<bool>* stop, std::vector<PhaseClock>* clocks) {
    const unsigned c = part_.category;
    const std::vector<LowDensityInput> keys = low_density_inputs(in_, c, key_bits_, part_.blocks);
    std::vector<uint8_t> plains(16 * sequences.size());
    for (size_t k = 0; k < sequences.size(); ++k)
      in_.value(c, Purpose::Plaintext, static_cast<uint32_t>(sequences[k]), 0, &plains[16 * k], 16);
    return run_units(static_cast<int64_t>(keys.size()), threads, stop, clocks, [&](int64_t j, double* setups) {
      std::vector<uint8_t> key(key_bytes_);
      low_density_value(keys[static_cast<size_t>(j)], c == 9, key.data(), key_bytes_);
      Keyed keyed(p_, part_.cipher);
      if (!timed_setup_wiped(&keyed, &key, setups)) return false;
      uint8_t block[16];
      for (size_t k = 0; k < sequences.size(); ++k) {
        keyed.encrypt(&plains[16 * k], block, 1);
        std::memcpy(out[k] + 16 * j, block, 16);
      }
      return true;
    });
  }

  // The other categories: one fresh key per sequence.
  bool run_fresh_keys(const std::vector<uint64_t>& sequences, const std::vector<uint8_t*>& out, unsigned threads,
                      const std::atomic<bool>* stop, std::vector<PhaseClock>* clocks) {
    const unsigned c = part_.category;
    const uint64_t blocks = part_.blocks;
    std::vector<LowDensityInput> plains;
    if (c == 6 || c == 8) plains = low_density_inputs(in_, c, 128, blocks);
    return run_units(static_cast<int64_t>(sequences.size()), threads, stop, clocks, [&](int64_t k, double* setups) {
      const uint32_t seq = static_cast<uint32_t>(sequences[static_cast<size_t>(k)]);
      uint8_t* o = out[static_cast<size_t>(k)];
      std::vector<uint8_t> key(key_bytes_);
      in_.value(c, Purpose::Key, seq, 0, key.data(), key_bytes_);
      Keyed keyed(p_, part_.cipher);
      if (!timed_setup_wiped(&keyed, &key, setups)) return false;
      std::vector<uint8_t> plain(16 * blocks);
      if (c == 3) {
        for (uint64_t j = 0; j < blocks; ++j) in_.value(c, Purpose::Plaintext, kSharedSequence, j, &plain[16 * j], 16);
        keyed.encrypt(plain.data(), o, blocks);
        for (uint64_t j = 0; j < blocks; ++j) xor_into(o + 16 * j, o + 16 * j, &plain[16 * j]);
      } else if (c == 4) {
        // CBC with IV 0 over zero plaintext: C_1 = E(0), C_j = E(C_{j-1}).
        uint8_t chain[16] = {};
        for (uint64_t j = 0; j < blocks; ++j) {
          keyed.encrypt(chain, o + 16 * j, 1);
          std::memcpy(chain, o + 16 * j, 16);
        }
      } else {
        for (uint64_t j = 0; j < blocks; ++j) {
          if (c == 5) in_.value(c, Purpose::Plaintext, seq, j, &plain[16 * j], 16);
          else low_density_value(plains[j], c == 8, &plain[16 * j], 16);
        }
        keyed.encrypt(plain.data(), o, blocks);
      }
      return true;
    });
  }

  const Parameters& p_;
  const InputGenerator& in_;
  const Part& part_;
  size_t key_bytes_;
  unsigned key_bits_;
};

}  // namespace

const CategoryInfo& category_info(unsigned number) { return kCategories[number - 1]; }

size_t batch_sequences(const Part& part, unsigned threads) {
  constexpr uint64_t kBatchBytes = uint64_t{512} << 20;
  const uint64_t fit = std::max<uint64_t>(1, kBatchBytes / (part.blocks * 16));
  const uint64_t want = (part.category == 7 || part.category == 9) ? part.sequences
                                                                   : std::max<uint64_t>(2 * uint64_t{threads}, 8);
  return static_cast<size_t>(std::min(fit, want));
}

unsigned category_from_text(const std::string& text) {
  for (const CategoryInfo& c : kCategories)
    if (text == c.name || text == std::to_string(c.number)) return c.number;
  return 0;
}

const char* cipher_name(Cipher cipher) { return cipher == Cipher::Aes ? "aes" : "sorvex"; }

Parameters quick_preset() {
  Parameters p;
  p.preset = "quick";
  p.sequences = 32;
  p.bits = 131072;
  return p;
}

bool parameters_valid(const Parameters& p, std::string* reason) {
  if (p.key_bits < 128 || p.key_bits > 1024 || p.key_bits % 8 != 0) {
    *reason = "the key length must be a multiple of 8 from 128 to 1024 bits";
    return false;
  }
  if (p.bits != 0 && (p.bits % 128 != 0 || p.bits > (uint64_t{1} << 30))) {
    *reason = "the sequence length must be a multiple of 128 bits, at most 2^30";
    return false;
  }
  if (p.sequences > 1000000) {
    *reason = "at most 1,000,000 sequences per category";
    return false;
  }
  if (p.categories.empty()) {
    *reason = "no category chosen";
    return false;
  }
  return true;
}

std::vector<Part> run_parts(const Parameters& p) {
  std::vector<Part> parts;
  for (unsigned c : p.categories) {
    const CategoryInfo& info = category_info(c);
    for (Cipher cipher : {Cipher::Sorvex, Cipher::Aes}) {
      if (cipher == Cipher::Aes && !p.yardstick) continue;
      parts.push_back({c, cipher, p.sequences ? p.sequences : info.sequences, p.bits ? p.bits / 128 : info.blocks});
    }
  }
  return parts;
}

Cost run_cost(const Parameters& p, unsigned shard, unsigned shards) {
  Cost cost;
  uint64_t position = 0;
  for (const Part& part : run_parts(p)) {
    const uint64_t k = part.cipher == Cipher::Aes ? 128 : p.key_bits;
    uint64_t mine = 0;
    for (uint64_t s = 0; s < part.sequences; ++s)
      if (shard_of(position + s, shards) == shard) ++mine;
    position += part.sequences;
    uint64_t setups = 0, calls = 0;
    const uint64_t b = part.blocks;
    switch (part.category) {
      case 1: {
        const uint64_t groups = (b + k - 1) / k;
        setups = mine * (groups + b);
        calls = setups;
        break;
      }
      case 2: {
        const uint64_t groups = (b + 127) / 128;
        setups = mine ? 1 : 0;
        calls = mine * (groups + b);
        break;
      }
      case 7:
      case 9:
        setups = b * ((mine + batch_sequences(part, 1) - 1) / batch_sequences(part, 1));
        calls = mine * b;
        break;
      default:
        setups = mine;
        calls = mine * b;
    }
    cost.sequences += mine;
    cost.bits += mine * part.bits();
    if (part.cipher == Cipher::Aes) {
      cost.aes_key_setups += setups;
      cost.aes_blocks += calls;
    } else {
      cost.sorvex_key_setups += setups;
      cost.sorvex_blocks += calls;
    }
  }
  return cost;
}

void Results::reset(const Parameters& p, size_t statistic_count) {
  parameters = p;
  parts = run_parts(p);
  statistics = statistic_count;
  p_values.assign(parts.size(), {});
  have.assign(parts.size(), {});
  for (size_t i = 0; i < parts.size(); ++i) {
    p_values[i].assign(parts[i].sequences * statistics, NAN);
    have[i].assign(parts[i].sequences, false);
  }
}

uint64_t Results::done() const {
  uint64_t n = 0;
  for (const std::vector<bool>& h : have) n += static_cast<uint64_t>(std::count(h.begin(), h.end(), true));
  return n;
}

bool make_sequence(const Parameters& p, const Part& part, uint64_t sequence, uint8_t* out) {
  const InputGenerator inputs(p.seed);
  Generator generator(p, inputs, part);
  std::vector<PhaseClock> clocks(1);
  return generator.run({sequence}, {out}, 1, nullptr, &clocks);
}

bool make_sequences(const Parameters& p, const Part& part, const std::vector<uint64_t>& sequences,
                    const std::vector<uint8_t*>& out, unsigned threads, const std::atomic<bool>* stop) {
  const InputGenerator inputs(p.seed);
  Generator generator(p, inputs, part);
  std::vector<PhaseClock> clocks(std::max(1u, threads));
  return generator.run(sequences, out, std::max(1u, threads), stop, &clocks) && !(stop && stop->load());
}

// Rough weights of a sequence's work for the progress: a key setup of the
// cipher about 1 ms, a block 2 us, a bit tested 0.2 us; per part the making
// and the testing of one sequence, and the totals of this shard's sequences
// (and of those a journal already holds).
struct ProgressWeights {
  std::vector<double> make, test;
  double total = 0, done_work = 0;
  uint64_t done_sequences = 0;
};

ProgressWeights progress_weights(const Parameters& p, const RunOptions& o, const Results& results) {
  ProgressWeights w;
  w.make.resize(results.parts.size());
  w.test.resize(results.parts.size());
  uint64_t position = 0;
  for (size_t q = 0; q < results.parts.size(); ++q) {
    const uint64_t shard_pos = position;
    const Part& part = results.parts[q];
    position += part.sequences;
    Parameters alone = p;
    alone.categories = {part.category};
    alone.sequences = part.sequences;
    const Cost c = run_cost(alone);
    const double setups = static_cast<double>(part.cipher == Cipher::Aes ? c.aes_key_setups : c.sorvex_key_setups);
    const double blocks = static_cast<double>(part.cipher == Cipher::Aes ? c.aes_blocks : c.sorvex_blocks);
    const double setup_cost = part.cipher == Cipher::Aes ? 2e-7 : 1e-3;
    w.make[q] = (setups * setup_cost + blocks * 2e-6) / static_cast<double>(part.sequences);
    w.test[q] = static_cast<double>(part.bits()) * 2e-7;
    for (uint64_t s = 0; s < part.sequences; ++s) {
      if (shard_of(shard_pos + s, o.shards) != o.shard) continue;
      w.total += w.make[q] + w.test[q];
      if (results.have[q][s]) ++w.done_sequences, w.done_work += w.make[q] + w.test[q];
    }
  }
  return w;
}

namespace {

// One run of run_evaluation: the threads' clocks and battery workspaces, the
// progress, and the results it fills in.
class Evaluation {
 public:
  Evaluation(const Parameters& p, const Battery& battery, const RunOptions& o, Results* results)
      : p_(p), battery_(battery), o_(o), results_(results), threads_(std::max(1u, o.threads)), inputs_(p.seed),
        clocks_(threads_), test_clock_(threads_, 0.0), workspaces_(threads_), stats_(battery.statistics.size()),
        cost_(run_cost(p, o.shard, o.shards)), weights_(progress_weights(p, o, *results)) {}

  RunResult run() {
    report_progress();
    RunResult outcome = RunResult::Done;
    uint64_t position = 0;
    for (size_t q = 0; q < results_->parts.size() && outcome == RunResult::Done; ++q) {
      outcome = run_part(q, position);
      position += results_->parts[q].sequences;
    }
    return outcome;
  }

  Timing timing(double start) const {
    Timing timing;
    for (const PhaseClock& c : clocks_) {
      timing.key_setups += c.key_setups;
      timing.encryption += c.encryption;
    }
    for (double t : test_clock_) timing.statistics += t;
    timing.wall = now() - start;
    timing.threads = threads_;
    return timing;
  }

 private:
  double fraction() const { return weights_.total > 0 ? weights_.done_work / weights_.total : 1.0; }
  void report_progress() const {
    if (o_.progress) o_.progress(weights_.done_sequences, cost_.sequences, fraction());
  }

  // The sequences of part q, whose first is at `position` in the run, that
  // belong to this shard and are not in the results yet.
  std::vector<uint64_t> pending(size_t q, uint64_t position) const {
    std::vector<uint64_t> out;
    for (uint64_t s = 0; s < results_->parts[q].sequences; ++s)
      if (shard_of(position + s, o_.shards) == o_.shard && !results_->have[q][s]) out.push_back(s);
    return out;
  }

  RunResult run_part(size_t q, uint64_t position) {
    const Part& part = results_->parts[q];
    const std::vector<uint64_t> todo = pending(q, position);
    // Categories 7 and 9 share their keys over a whole batch (see batch_sequences).
    const size_t batch = batch_sequences(part, threads_);
    std::vector<uint8_t> buffer;
    RunResult outcome = RunResult::Done;
    for (size_t first = 0; first < todo.size() && outcome == RunResult::Done; first += batch) {
      const size_t n = std::min(batch, todo.size() - first);
      const std::vector<uint64_t> seqs(todo.begin() + static_cast<std::ptrdiff_t>(first),
                                       todo.begin() + static_cast<std::ptrdiff_t>(first + n));
      outcome = run_batch(q, seqs, &buffer);
    }
    if (!buffer.empty()) sorvex::wipe(buffer.data(), buffer.size());
    return outcome;
  }

  // Makes the sequences `seqs` of part q into `buffer`, then tests them.
  RunResult run_batch(size_t q, const std::vector<uint64_t>& seqs, std::vector<uint8_t>* buffer) {
    const Part& part = results_->parts[q];
    const size_t n = seqs.size();
    const size_t bytes = static_cast<size_t>(part.blocks * 16);
    buffer->assign(n * bytes, 0);
    std::vector<uint8_t*> out(n);
    for (size_t k = 0; k < n; ++k) out[k] = buffer->data() + k * bytes;
    Generator generator(p_, inputs_, part);
    generator.unit_done = [&](double share) {
      std::lock_guard<std::mutex> guard(lock_);
      weights_.done_work += share * static_cast<double>(n) * weights_.make[q];
      report_progress();
    };
    if (!generator.run(seqs, out, threads_, o_.stop, &clocks_)) return RunResult::NoMemory;
    if (stopped()) return RunResult::Stopped;
    if (!test_batch(q, seqs, out)) return RunResult::JournalFailed;
    return stopped() ? RunResult::Stopped : RunResult::Done;
  }

  bool stopped() const { return o_.stop && o_.stop->load(); }

  // The battery on each made sequence, each result passed to the journal and
  // kept; false when the journal refused one.
  bool test_batch(size_t q, const std::vector<uint64_t>& seqs, const std::vector<uint8_t*>& out) {
    const size_t bits = static_cast<size_t>(results_->parts[q].bits());
    std::atomic<bool> journal_failed{false};
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads_)
    for (int64_t k = 0; k < static_cast<int64_t>(seqs.size()); ++k) {
      if (stopped() || journal_failed) continue;
      const int t = omp_get_thread_num();
      const double t0 = cpu_now();
      std::vector<double> pv(stats_);
      battery_.run(out[static_cast<size_t>(k)], bits, workspace(t, bits), pv.data());
      test_clock_[t] += cpu_now() - t0;
      std::lock_guard<std::mutex> guard(lock_);
      const uint64_t s = seqs[static_cast<size_t>(k)];
      if (o_.finished && !o_.finished(q, s, pv.data())) {
        journal_failed = true;
        continue;
      }
      std::copy(pv.begin(), pv.end(), results_->p_values[q].begin() + static_cast<std::ptrdiff_t>(s * stats_));
      results_->have[q][s] = true;
      ++weights_.done_sequences;
      weights_.done_work += weights_.test[q];
      report_progress();
    }
    return !journal_failed;
  }

  // Thread t's workspace for `bits`-bit sequences, made again when the
  // length changes (twice in a default run: the lengths follow the
  // categories' order).
  BatteryWorkspace* workspace(int t, size_t bits) {
    std::unique_ptr<BatteryWorkspace>& ws = workspaces_[t].second;
    if (!ws || workspaces_[t].first != bits) {
      ws.reset();
      ws = battery_.workspace(bits);
      workspaces_[t].first = bits;
    }
    return ws.get();
  }

  const Parameters& p_;
  const Battery& battery_;
  const RunOptions& o_;
  Results* results_;
  const unsigned threads_;
  const InputGenerator inputs_;
  std::vector<PhaseClock> clocks_;
  std::vector<double> test_clock_;
  std::vector<std::pair<size_t, std::unique_ptr<BatteryWorkspace>>> workspaces_;
  const size_t stats_;
  const Cost cost_;
  ProgressWeights weights_;
  std::mutex lock_;
};

}  // namespace

RunResult run_evaluation(const Parameters& p, const Battery& battery, const RunOptions& o, Results* results,
                         Timing* timing) {
  const double start = now();
  Evaluation evaluation(p, battery, o, results);
  const RunResult outcome = evaluation.run();
  if (timing) *timing = evaluation.timing(start);
  return outcome;
}

Timing estimate_time(const Parameters& p, const Battery& battery, const Cost& cost) {
  Timing t;
  const uint8_t zero[16] = {};
  uint8_t block[16 * 64];
  std::vector<uint8_t> key(p.key_bits / 8, 0x5A);
  // The first setup also chooses the primitives' paths: measured apart.
  {
    Keyed warm(p, Cipher::Sorvex);
    warm.setup(key.data());
  }
  constexpr int kSetups = 6;
  double setup = 0, enc = 0;
  {
    Keyed keyed(p, Cipher::Sorvex);
    for (int i = 0; i < kSetups; ++i) {
      key[0] = static_cast<uint8_t>(i);
      const double t0 = cpu_now();
      if (!keyed.setup(key.data())) return t;
      setup += cpu_now() - t0;
    }
    std::vector<uint8_t> in(sizeof block, 0x33);
    const double t0 = cpu_now();
    for (int r = 0; r < 8; ++r) keyed.encrypt(in.data(), block, 64);
    enc = (cpu_now() - t0) / (8 * 64);
  }
  setup /= kSetups;
  double aes_setup, aes_enc;
  {
    Keyed aes(p, Cipher::Aes);
    double t0 = cpu_now();
    for (int i = 0; i < 1000; ++i) aes.setup(key.data());
    aes_setup = (cpu_now() - t0) / 1000;
    t0 = cpu_now();
    for (int i = 0; i < 1000; ++i) aes.encrypt(zero, block, 1);
    aes_enc = (cpu_now() - t0) / 1000;
  }
  // One battery run on the most common length, scaled by bits.
  const size_t bits = p.bits ? p.bits : 8192 * 128;
  std::vector<uint8_t> data(bits / 8);
  const InputGenerator inputs(p.seed ^ 0x9E3779B97F4A7C15ull);
  for (size_t i = 0; i < data.size(); i += 16) {
    uint8_t b[16];
    inputs.block(1, Purpose::Plaintext, 0, i / 16, b);
    std::memcpy(&data[i], b, std::min<size_t>(16, data.size() - i));
  }
  std::unique_ptr<BatteryWorkspace> ws = battery.workspace(bits);
  std::vector<double> pv(battery.statistics.size());
  const double t0 = cpu_now();
  battery.run(data.data(), bits, ws.get(), pv.data());
  const double per_bit = (cpu_now() - t0) / static_cast<double>(bits);
  t.key_setups = setup * static_cast<double>(cost.sorvex_key_setups) + aes_setup * static_cast<double>(cost.aes_key_setups);
  t.encryption = enc * static_cast<double>(cost.sorvex_blocks) + aes_enc * static_cast<double>(cost.aes_blocks);
  t.statistics = per_bit * static_cast<double>(cost.bits);
  return t;
}

}  // namespace evaluation
