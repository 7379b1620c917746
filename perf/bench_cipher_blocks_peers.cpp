// SPDX-License-Identifier: BSD-2-Clause
// The peer libraries' own many-blocks calls, timed like ours: kPerfBlocks
// blocks per call in place, each call fed the previous result. OpenSSL's EVP
// in ECB mode, Crypto++'s ECB ProcessData (its ciphers' multi-block
// routines), Botan's encrypt_n and libgcrypt's ECB over the whole buffer.
// Each peer first encrypts a buffer of a published vector's plaintext blocks
// to its ciphertext blocks and back (FIPS 197 C.1, Twofish ECB_TBL 128-bit
// I=3, NESSIE Serpent set 1 vector 0, RFC 3713, the RC6 submission, RFC 4269
// B.4, RFC 2612). Anubis has no peer with the original S-box.
#include <benchmark/benchmark.h>

#include <botan/block_cipher.h>
#include <cryptopp/aes.h>
#include <cryptopp/camellia.h>
#include <cryptopp/cast.h>
#include <cryptopp/modes.h>
#include <cryptopp/rc6.h>
#include <cryptopp/seed.h>
#include <cryptopp/serpent.h>
#include <cryptopp/twofish.h>
#include <gcrypt.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cipher_blocks_bench.h"
#include "peer_vectors.h"

namespace {

// Each peer: key(k) for both directions, enc(b, n) / dec(b, n) in place.
template <class C>
struct CryptoPPEcb {
  typename CryptoPP::ECB_Mode<C>::Encryption e;
  typename CryptoPP::ECB_Mode<C>::Decryption d;
  void key(const uint8_t* k) {
    e.SetKey(k, 16);
    d.SetKey(k, 16);
  }
  void enc(uint8_t* b, size_t n) { e.ProcessData(b, b, 16 * n); }
  void dec(uint8_t* b, size_t n) { d.ProcessData(b, b, 16 * n); }
};

struct BotanN {
  std::unique_ptr<Botan::BlockCipher> c;
  explicit BotanN(const char* name) : c(Botan::BlockCipher::create_or_throw(name)) {}
  void key(const uint8_t* k) { c->set_key(k, 16); }
  void enc(uint8_t* b, size_t n) { c->encrypt_n(b, b, n); }
  void dec(uint8_t* b, size_t n) { c->decrypt_n(b, b, n); }
};

template <int Algo>
struct GcryptEcb {
  gcry_cipher_hd_t h = nullptr;
  GcryptEcb() {
    gcry_check_version(GCRYPT_VERSION);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    gcry_cipher_open(&h, Algo, GCRY_CIPHER_MODE_ECB, 0);
  }
  ~GcryptEcb() { gcry_cipher_close(h); }
  GcryptEcb(const GcryptEcb&) = delete;
  GcryptEcb& operator=(const GcryptEcb&) = delete;
  void key(const uint8_t* k) { gcry_cipher_setkey(h, k, 16); }
  void enc(uint8_t* b, size_t n) { gcry_cipher_encrypt(h, b, 16 * n, nullptr, 0); }
  void dec(uint8_t* b, size_t n) { gcry_cipher_decrypt(h, b, 16 * n, nullptr, 0); }
};

struct OpenSSLEcb {
  EVP_CIPHER_CTX* e = EVP_CIPHER_CTX_new();
  EVP_CIPHER_CTX* d = EVP_CIPHER_CTX_new();
  const EVP_CIPHER* cipher;
  explicit OpenSSLEcb(const EVP_CIPHER* c) : cipher(c) {}
  ~OpenSSLEcb() {
    EVP_CIPHER_CTX_free(e);
    EVP_CIPHER_CTX_free(d);
  }
  OpenSSLEcb(const OpenSSLEcb&) = delete;
  OpenSSLEcb& operator=(const OpenSSLEcb&) = delete;
  void key(const uint8_t* k) {
    EVP_EncryptInit_ex(e, cipher, nullptr, k, nullptr);
    EVP_DecryptInit_ex(d, cipher, nullptr, k, nullptr);
    EVP_CIPHER_CTX_set_padding(e, 0);
    EVP_CIPHER_CTX_set_padding(d, 0);
  }
  void enc(uint8_t* b, size_t n) {
    int len = 0;
    EVP_EncryptUpdate(e, b, &len, b, static_cast<int>(16 * n));
  }
  void dec(uint8_t* b, size_t n) {
    int len = 0;
    EVP_DecryptUpdate(d, b, &len, b, static_cast<int>(16 * n));
  }
};

template <class Peer>
bool passes_vector(Peer& p, const perf::Vector& v) {
  constexpr size_t n = 37;
  std::vector<uint8_t> b(16 * n);
  for (size_t i = 0; i < n; ++i) std::memcpy(b.data() + 16 * i, v.plain, 16);
  p.key(v.key);
  p.enc(b.data(), n);
  bool ok = true;
  for (size_t i = 0; i < n; ++i) ok = ok && std::memcmp(b.data() + 16 * i, v.cipher, 16) == 0;
  p.dec(b.data(), n);
  for (size_t i = 0; i < n; ++i) ok = ok && std::memcmp(b.data() + 16 * i, v.plain, 16) == 0;
  return ok;
}

template <class Peer, typename Make>
void run_peer(benchmark::State& state, const perf::Vector& v, Make make, bool decrypt) {
  std::unique_ptr<Peer> p = make();
  if (!passes_vector(*p, v)) {
    state.SkipWithError("peer does not reproduce the published vector");
    return;
  }
  p->key(perfblocks::kKey);
  std::vector<uint8_t> data(16 * perfblocks::kPerfBlocks, 0);
  for (auto _ : state) {
    if (decrypt) {
      p->dec(data.data(), perfblocks::kPerfBlocks);
    } else {
      p->enc(data.data(), perfblocks::kPerfBlocks);
    }
    benchmark::DoNotOptimize(data.data());
  }
  perfblocks::set_counters(state);
}

template <class Peer, typename Make>
void add(const char* cipher, const char* lib, const perf::Vector& v, Make make) {
  const std::string row = std::string(cipher) + "_blocks";
  benchmark::RegisterBenchmark((row + "/enc/" + lib).c_str(),
                               [&v, make](benchmark::State& s) { run_peer<Peer>(s, v, make, false); });
  benchmark::RegisterBenchmark((row + "/dec/" + lib).c_str(),
                               [&v, make](benchmark::State& s) { run_peer<Peer>(s, v, make, true); });
}

template <class C>
void add_cryptopp(const char* cipher, const perf::Vector& v) {
  add<CryptoPPEcb<C>>(cipher, "cryptopp", v, [] { return std::make_unique<CryptoPPEcb<C>>(); });
}

void add_botan(const char* cipher, const char* name, const perf::Vector& v) {
  add<BotanN>(cipher, "botan", v, [name] { return std::make_unique<BotanN>(name); });
}

template <int Algo>
void add_gcrypt(const char* cipher, const perf::Vector& v) {
  add<GcryptEcb<Algo>>(cipher, "gcrypt", v, [] { return std::make_unique<GcryptEcb<Algo>>(); });
}

void add_openssl(const char* cipher, const EVP_CIPHER* (*evp)(), const perf::Vector& v) {
  add<OpenSSLEcb>(cipher, "openssl", v, [evp] { return std::make_unique<OpenSSLEcb>(evp()); });
}

const bool kRegistered = [] {
  add_openssl("aes", EVP_aes_128_ecb, perf::kAesVector);
  add_cryptopp<CryptoPP::AES>("aes", perf::kAesVector);
  add_botan("aes", "AES-128", perf::kAesVector);
  add_gcrypt<GCRY_CIPHER_AES128>("aes", perf::kAesVector);
  add_cryptopp<CryptoPP::Twofish>("twofish", perf::kTwofishVector);
  add_botan("twofish", "Twofish", perf::kTwofishVector);
  add_gcrypt<GCRY_CIPHER_TWOFISH128>("twofish", perf::kTwofishVector);
  add_cryptopp<CryptoPP::Serpent>("serpent", perf::kSerpentVector);
  add_botan("serpent", "Serpent", perf::kSerpentVector);
  add_gcrypt<GCRY_CIPHER_SERPENT128>("serpent", perf::kSerpentVector);
  add_openssl("camellia", EVP_camellia_128_ecb, perf::kCamelliaVector);
  add_cryptopp<CryptoPP::Camellia>("camellia", perf::kCamelliaVector);
  add_botan("camellia", "Camellia-128", perf::kCamelliaVector);
  add_gcrypt<GCRY_CIPHER_CAMELLIA128>("camellia", perf::kCamelliaVector);
  add_cryptopp<CryptoPP::RC6>("rc6", perf::kRc6Vector);
  add_cryptopp<CryptoPP::SEED>("seed", perf::kSeedVector);
  add_botan("seed", "SEED", perf::kSeedVector);
  add_gcrypt<GCRY_CIPHER_SEED>("seed", perf::kSeedVector);
  add_cryptopp<CryptoPP::CAST256>("cast256", perf::kCast256Vector);
  add_botan("cast256", "CAST-256", perf::kCast256Vector);
  return true;
}();

}  // namespace
