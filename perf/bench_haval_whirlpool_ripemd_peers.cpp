// The peer libraries' HAVAL, Whirlpool and RIPEMD functions, timed like ours.
// Each peer first has to reproduce the published digest of "abc" (HAVAL: of
// the alphabet), or its benchmark is skipped with an error.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "peer_haval_whirlpool_ripemd.h"
#include "hash_message.h"

namespace {

using peer::hwr::Lib;

struct Primitive {
  const char* name;
  int bits;  // 0 for Whirlpool
  bool haval;
  const char* check_msg;
  const char* check_hex;
};

const Primitive kPrimitives[] = {
    {"haval", 256, true, "abcdefghijklmnopqrstuvwxyz",
     "72fad4bde1da8c8332fb60561a780e7f504f21547b98686824fc33fc796afa76"},
    {"whirlpool", 0, false, "abc",
     "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c"
     "7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5"},
    {"ripemd128", 128, false, "abc", "c14a12199c66e4ba84636b0f69144c77"},
    {"ripemd160", 160, false, "abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
    {"ripemd256", 256, false, "abc",
     "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
    {"ripemd320", 320, false, "abc",
     "de4c01b3054f8930a79d09ae738e92301e5a17085beffdc1b8d116713e74f82fa942d64cdbc4682d"},
};

bool hash(const Primitive& p, Lib lib, const uint8_t* d, size_t n, uint8_t* out) {
  if (p.haval) return peer::hwr::haval3(lib, p.bits, d, n, out);
  if (p.bits == 0) return peer::hwr::whirlpool(lib, d, n, out);
  return peer::hwr::ripemd(lib, p.bits, d, n, out);
}

std::string hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += {digits[p[i] >> 4], digits[p[i] & 15]};
  return s;
}

void run(benchmark::State& state, const Primitive* p, Lib lib, size_t size) {
  uint8_t out[64];
  const size_t dlen = std::strlen(p->check_hex) / 2;
  if (!hash(*p, lib, reinterpret_cast<const uint8_t*>(p->check_msg), std::strlen(p->check_msg),
            out) ||
      hex(out, dlen) != p->check_hex) {
    state.SkipWithError("peer disagrees with the published vector");
    return;
  }
  const uint8_t* msg = hash_message().data();
  for (auto _ : state) {
    hash(*p, lib, msg, size, out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

const bool registered = [] {
  const std::pair<const char*, size_t> sizes[] = {{"256", 256}, {"480", 480}, {"1MiB", 1 << 20}};
  for (const Primitive& p : kPrimitives) {
    const std::vector<Lib> libs = p.haval        ? peer::hwr::haval3_libs()
                                  : p.bits == 0 ? peer::hwr::whirlpool_libs()
                                                : peer::hwr::ripemd_libs(p.bits);
    for (const auto& [op, size] : sizes)
      for (Lib lib : libs)
        benchmark::RegisterBenchmark(
            (std::string(p.name) + "/" + op + "/" + peer::hwr::lib_name(lib)).c_str(), run, &p,
            lib, size);
  }
  return true;
}();

}  // namespace
