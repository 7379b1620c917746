// SPDX-License-Identifier: BSD-2-Clause
#include "bench/timing.h"

#include <chrono>
#include <cwchar>

#include "bench/text.h"
#include "cipher/aes.h"

namespace bench {

const wchar_t kKeySetupMemoryText[] = L"Not enough memory for the key setup.";

uint32_t tick_count() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

int64_t elapsed_ms(uint32_t start, uint32_t end) {
  if (end >= start) return static_cast<int64_t>(end) - static_cast<int64_t>(start);
  return static_cast<int64_t>(end) + (int64_t{1} << 32) - static_cast<int64_t>(start);
}

namespace {

bool real_encrypt_64mb(TARNIX_FORM form, TARNIX_CTX& ctx) {
  uint8_t key[kBenchKeyBytes];
  make_bench_key(key);
  // 128 bits: only the first 16 key bytes count; complexity 0 is raised to
  // the schedule's minimum.
  if (TARNIX_key_setup(key, &ctx, 128, 0) != 0) return false;
  if (form == TARNIX_FORM::Chained) TARNIX_CBC_start(&ctx, 0);
  const TARNIX_CASCADE_FN encrypt = TARNIX_form_encrypt(form);
  uint8_t block[16];
  uint8_t out[16];
  for (uint32_t i = 0; i < kSorvexBlocks; ++i) {
    make_plaintext_block(form, i, block);
    encrypt(&ctx, block, out);
  }
  return true;
}

bool real_key_setups(uint32_t complexity, uint32_t count) {
  uint8_t key[kBenchKeyBytes];
  make_bench_key(key);
  TARNIX_CTX ctx{};
  for (uint32_t n = 0; n < count; ++n) {
    const int32_t status = TARNIX_key_setup(key, &ctx, 128, complexity);
    TARNIX_release_key(&ctx);
    if (status != 0) return false;
  }
  return true;
}

void real_aes_encrypt_256mb() {
  // The blocks are built in the first 16 bytes of the key buffer, each from
  // its byte offset, after the key has been set up from the whole buffer.
  uint8_t buffer[kAesBenchKeyBytes];
  make_aes_bench_key(buffer);
  AES_CTX ctx;
  aes_key_setup(&ctx, buffer, 256);
  for (uint32_t i = 0; i < kAesBlocks; ++i) {
    sorvex::store_le32(buffer, i * 16u);
    std::memset(buffer + 4, 0, 12);
    aes_encrypt(&ctx, buffer);
  }
}

void real_aes_key_setups() {
  uint8_t key[kAesBenchKeyBytes];
  make_aes_bench_key(key);
  AES_CTX ctx;
  for (uint32_t n = 0; n < kAesKeySetups; ++n) aes_key_setup(&ctx, key, 256);
}

double as_double(int64_t ms) { return static_cast<double>(ms); }

}  // namespace

TimingEnv real_timing_env() {
  TimingEnv env;
  env.tick_count = tick_count;
  env.encrypt_64mb = real_encrypt_64mb;
  env.key_setups = real_key_setups;
  env.aes_encrypt_256mb = real_aes_encrypt_256mb;
  env.aes_key_setups = real_aes_key_setups;
  return env;
}

bool run_speed_test(WindowOps& window, TARNIX_FORM form, const TimingEnv& env) {
  const char* name = TARNIX_form_function_name(form);
  window.set_text(Control::Status, format_text(L"Encrypting 64 Mbyte using Sorvex %s(). Please wait ...", name));
  TARNIX_CTX ctx{};
  const uint32_t start = env.tick_count();
  const bool keyed = env.encrypt_64mb(form, ctx);
  const uint32_t end = env.tick_count();
  if (!keyed) {
    TARNIX_release_key(&ctx);
    window.set_text(Control::Status, kKeySetupMemoryText);
    return false;
  }
  const int64_t t = elapsed_ms(start, end);
  window.set_text(Control::Status,
                  format_text(L"Time to encrypt 64 Mbyte using Sorvex %s(): %lld milliseconds => %e Mbit/s", name,
                              static_cast<long long>(t), 512000.0 / as_double(t)));
  TARNIX_release_key(&ctx);
  return true;
}

bool run_key_setup_timing(WindowOps& window, const TimingEnv& env) {
  window.set_text(Control::Status, L"Sorvex: 1000/100 key setups, complexity 256 and 65535. Please wait ...");
  uint32_t start = env.tick_count();
  bool ok = env.key_setups(256, 1000);
  uint32_t end = env.tick_count();
  if (!ok) {
    window.set_text(Control::Status, kKeySetupMemoryText);
    return false;
  }
  const int64_t t1 = elapsed_ms(start, end);
  wchar_t text[kTextBufferChars];
  std::swprintf(text, kTextBufferChars,
                L"Sorvex: 1000 key setups with complexity 256: %e key setups/s,\n100 key setups with complexity 65535: ",
                1000000.0 / as_double(t1));
  window.set_text(Control::Status, text);

  start = env.tick_count();
  ok = env.key_setups(65535, 100);
  end = env.tick_count();
  if (!ok) {
    window.set_text(Control::Status, kKeySetupMemoryText);
    return false;
  }
  const int64_t t2 = elapsed_ms(start, end);
  const size_t used = std::wcslen(text);
  std::swprintf(text + used, kTextBufferChars - used, L"%e key setups/s", 100000.0 / as_double(t2));
  window.set_text(Control::Status, text);
  return true;
}

bool run_aes_speed_test(WindowOps& window, const TimingEnv& env) {
  window.set_text(Control::Status, L"Encrypting 256 Mbyte using AES Rijndael. Please wait ...");
  const uint32_t start = env.tick_count();
  env.aes_encrypt_256mb();
  const int64_t t = elapsed_ms(start, env.tick_count());
  window.set_text(Control::Status,
                  format_text(L"Time to encrypt 256 Mbyte using AES Rijndael: %lld milliseconds => %e Mbit/s",
                              static_cast<long long>(t), 2048000.0 / as_double(t)));
  return true;
}

bool run_aes_key_setup_timing(WindowOps& window, const TimingEnv& env) {
  window.set_text(Control::Status, L"Setting up 10.000.000 AES Rijndael keys. Please wait ...");
  const uint32_t start = env.tick_count();
  env.aes_key_setups();
  const int64_t t = elapsed_ms(start, env.tick_count());
  window.set_text(Control::Status,
                  format_text(L"Time to set up 10.000.000 AES Rijndael keys: %lld milliseconds => %e keys/s",
                              static_cast<long long>(t), 10000000.0 / (as_double(t) * 0.001)));
  return true;
}

}  // namespace bench
