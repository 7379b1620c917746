// SPDX-License-Identifier: BSD-2-Clause
#include "analysis/avalanche.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <omp.h>

#include "analysis/special.h"
#include "cipher/aes.h"
#include "core/tarnix.h"
#include "common/bytes.h"
#include "common/threads.h"

namespace analysis {

namespace {

// SplitMix64: one generator per sample and matrix, seeded from the run's seed.
class SampleRandom {
 public:
  SampleRandom(uint64_t seed, uint64_t stream, uint64_t sample)
      : state_(seed ^ (stream * 0xD1B54A32D192ED03ull) ^ (sample * 0x9E3779B97F4A7C15ull)) {
    next();
  }
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  void fill(uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; i += 8) {
      const uint64_t v = next();
      for (size_t k = 0; k < 8 && i + k < n; ++k) out[i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
  }

 private:
  uint64_t state_;
};

enum Stream : uint64_t { kCipherPlain = 1, kCipherKey = 2, kAesPlain = 3, kAesKey = 4 };

void flip(uint8_t* bytes, unsigned bit) { bytes[bit >> 3] ^= static_cast<uint8_t>(0x80u >> (bit & 7)); }

// Adds the differences of `base` and `changed` to row `input` of counts.
void count_difference(const uint8_t base[16], const uint8_t changed[16], unsigned input, uint32_t* counts,
                      uint64_t* changed_bits) {
  uint32_t* row = counts + input * kSacBits;
  for (unsigned byte = 0; byte < 16; ++byte) {
    const uint8_t d = base[byte] ^ changed[byte];
    *changed_bits += static_cast<unsigned>(__builtin_popcount(d));
    for (unsigned b = 0; b < 8; ++b) row[byte * 8 + b] += (d >> (7 - b)) & 1;
  }
}

// One block of the form under a keyed context: the chained form encrypts the
// first block of a fresh chain.
void encrypt_form(TARNIX_FORM form, TARNIX_CTX* ctx, const uint8_t plain[16], uint8_t out[16]) {
  uint8_t in[16];
  std::memcpy(in, plain, 16);
  if (form == TARNIX_FORM::Chained) {
    TARNIX_CBC_start(ctx, 0);
    TARNIX_CBC_encrypt_cascade(ctx, in, out);
  } else {
    TARNIX_form_encrypt(form)(ctx, in, out);
  }
}

// Sample s of an AES-128 matrix: flips of the plaintext or of the key bits.
void aes_sample(uint64_t seed, uint32_t s, bool key_bits, SacMatrix* m) {
  SampleRandom rnd(seed, key_bits ? kAesKey : kAesPlain, s);
  uint8_t key[16], plain[16], base[16], changed[16], flipped[16];
  rnd.fill(key, 16);
  rnd.fill(plain, 16);
  AES_CTX aes;
  aes_key_setup(&aes, key, 128);
  std::memcpy(base, plain, 16);
  aes_encrypt(&aes, base);
  for (unsigned i = 0; i < kSacBits; ++i) {
    std::memcpy(changed, plain, 16);
    if (key_bits) {
      std::memcpy(flipped, key, 16);
      flip(flipped, i);
      aes_key_setup(&aes, flipped, 128);
    } else {
      flip(changed, i);
    }
    aes_encrypt(&aes, changed);
    count_difference(base, changed, i, m->counts.data(), &m->changed_bits);
  }
  sorvex::wipe(&aes, sizeof aes);
  sorvex::wipe(key, sizeof key);
  sorvex::wipe(flipped, sizeof flipped);
}

struct Partial {
  SacMatrix m[4];
  bool no_memory = false;
};

// Sample s of the four matrices.
void run_sample(TARNIX_FORM form, const AvalancheOptions& o, uint32_t s, Partial* part) {
  const uint32_t key_bytes = o.key_bits / 8;
  uint8_t key[128], plain[16], base[16], changed[16], flipped[128];
  // The cipher, plaintext bits.
  {
    SampleRandom rnd(o.seed, kCipherPlain, s);
    rnd.fill(key, key_bytes);
    rnd.fill(plain, 16);
    TARNIX_CTX ctx{};
    const bool keyed = TARNIX_key_setup(key, &ctx, o.key_bits, o.complexity) == 0;
    sorvex::wipe(key, sizeof key);
    if (!keyed) {
      part->no_memory = true;
      return;
    }
    encrypt_form(form, &ctx, plain, base);
    for (unsigned i = 0; i < kSacBits; ++i) {
      std::memcpy(flipped, plain, 16);
      flip(flipped, i);
      encrypt_form(form, &ctx, flipped, changed);
      count_difference(base, changed, i, part->m[0].counts.data(), &part->m[0].changed_bits);
    }
    TARNIX_release_key(&ctx);
  }
  // The cipher, key bits: a fresh key setup per flip.
  {
    SampleRandom rnd(o.seed, kCipherKey, s);
    rnd.fill(key, key_bytes);
    rnd.fill(plain, 16);
    for (unsigned i = 0; i <= kSacBits; ++i) {
      std::memcpy(flipped, key, key_bytes);
      if (i > 0) flip(flipped, i - 1);
      TARNIX_CTX ctx{};
      if (TARNIX_key_setup(flipped, &ctx, o.key_bits, o.complexity) != 0) {
        sorvex::wipe(key, sizeof key);
        sorvex::wipe(flipped, sizeof flipped);
        part->no_memory = true;
        return;
      }
      encrypt_form(form, &ctx, plain, i == 0 ? base : changed);
      TARNIX_release_key(&ctx);
      if (i > 0) count_difference(base, changed, i - 1, part->m[1].counts.data(), &part->m[1].changed_bits);
    }
  }
  sorvex::wipe(key, sizeof key);
  sorvex::wipe(flipped, sizeof flipped);
  // AES-128 under the same sampling.
  aes_sample(o.seed, s, false, &part->m[2]);
  aes_sample(o.seed, s, true, &part->m[3]);
  for (SacMatrix& m : part->m) ++m.samples;
}

}  // namespace

void finish_sac(SacMatrix* m) {
  const double n = m->samples;
  m->max_deviation = 0.0;
  m->chi_square = 0.0;
  if (m->samples == 0) return;
  for (uint32_t c : m->counts) {
    const double d = static_cast<double>(c) - n / 2.0;
    m->chi_square += d * d / (n / 4.0);
    m->max_deviation = std::max(m->max_deviation, std::fabs(static_cast<double>(c) / n - 0.5));
  }
  m->chi_square_p = igamc(kSacBits * kSacBits / 2.0, m->chi_square / 2.0);
  m->mean_changed = static_cast<double>(m->changed_bits) / (n * kSacBits);
}

AvalancheResult run_avalanche(TARNIX_FORM form, const AvalancheOptions& options, AvalancheReport* report,
                              const AvalancheProgress& progress, const std::atomic<bool>* cancel) {
  // The samples are shared out one at a time over the team; each thread adds
  // into its own partial counts, summed below, so the sums are the same on
  // any number of threads.
  const unsigned threads =
      std::min<unsigned>(sorvex::thread_count(options.threads), std::max<uint32_t>(1, options.samples));
  std::vector<Partial> parts(threads);
  std::atomic<uint32_t> done{0};
  std::atomic<bool> stop{false};
  const int64_t samples = options.samples;
#pragma omp parallel num_threads(threads)
  {
    Partial& part = parts[static_cast<size_t>(omp_get_thread_num())];
#pragma omp for schedule(dynamic, 1)
    for (int64_t s = 0; s < samples; ++s) {
      if (stop.load() || (cancel != nullptr && cancel->load())) continue;
      run_sample(form, options, static_cast<uint32_t>(s), &part);
      if (part.no_memory) {
        stop = true;
        continue;
      }
      const uint32_t d = done.fetch_add(1) + 1;
      if (progress) {
#pragma omp critical(avalanche_progress)
        progress(d, options.samples);
      }
    }
  }
  for (const Partial& p : parts) {
    if (p.no_memory) return AvalancheResult::NoMemory;
  }
  if (cancel != nullptr && cancel->load() && done.load() < options.samples) return AvalancheResult::Cancelled;

  report->form = form;
  report->options = options;
  SacMatrix* out[4] = {&report->plaintext, &report->key, &report->aes_plaintext, &report->aes_key};
  for (int k = 0; k < 4; ++k) {
    *out[k] = SacMatrix();
    for (const Partial& p : parts) {
      out[k]->samples += p.m[k].samples;
      out[k]->changed_bits += p.m[k].changed_bits;
      for (size_t c = 0; c < out[k]->counts.size(); ++c) out[k]->counts[c] += p.m[k].counts[c];
    }
    finish_sac(out[k]);
  }
  return AvalancheResult::Done;
}

}  // namespace analysis
