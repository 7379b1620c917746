// Peer SHA-1, SHA-256, MD5 and Tiger on the same message sizes as ours. Each
// peer is checked once on the published digest of "abc" before it is timed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "peer_sha_tiger.h"
#include "hash_message.h"

namespace {

struct Case {
  peer::HashFn fn;
  size_t digest_bytes;
  const char* abc_digest;  // published digest of "abc"
  size_t length;
};

void run_peer(benchmark::State& state, Case c) {
  uint8_t digest[64];
  c.fn(reinterpret_cast<const uint8_t*>("abc"), 3, digest);
  std::string text;
  char b[3];
  for (size_t i = 0; i < c.digest_bytes; ++i) {
    std::snprintf(b, sizeof b, "%02x", digest[i]);
    text += b;
  }
  if (text != c.abc_digest) {
    state.SkipWithError(("wrong digest of \"abc\": " + text).c_str());
    return;
  }
  const uint8_t* data = hash_message().data();
  for (auto _ : state) {
    c.fn(data, c.length, digest);
    benchmark::DoNotOptimize(digest);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.length));
}

template <size_t N>
void register_family(const char* primitive, const peer::NamedHash (&peers)[N], size_t digest_bytes,
                     const char* abc_digest) {
  struct Size {
    const char* name;
    size_t length;
  };
  const Size sizes[] = {{"256", 256}, {"480", 480}, {"1MiB", 1 << 20}};
  for (const Size& s : sizes)
    for (const peer::NamedHash& p : peers)
      benchmark::RegisterBenchmark((std::string(primitive) + "/" + s.name + "/" + p.library).c_str(),
                                   run_peer, Case{p.fn, digest_bytes, abc_digest, s.length});
}

const bool registered = [] {
  register_family("sha1", peer::kSha1Peers, 20, "a9993e364706816aba3e25717850c26c9cd0d89d");
  register_family("sha256", peer::kSha256Peers, 32,
                  "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  register_family("md5", peer::kMd5Peers, 16, "900150983cd24fb0d6963f7d28e17f72");
  register_family("tiger", peer::kTigerPeers, 24, "f258c1e88414ab2a527ab541ffc5b8bf935f7b951c132951");
  return true;
}();

}  // namespace
