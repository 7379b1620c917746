// SPDX-License-Identifier: BSD-2-Clause
#include "cli/tools.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "bench/text.h"
#include "cipher/aes.h"
#include "cipher/anubis.h"
#include "cipher/camellia.h"
#include "cipher/cast256.h"
#include "cipher/rc6.h"
#include "cipher/seed.h"
#include "cipher/serpent.h"
#include "cipher/twofish.h"
#include "common/bytes.h"
#include "hash/haval.h"
#include "hash/ripemd.h"
#include "hash/sha_md5.h"
#include "hash/tiger.h"
#include "hash/whirlpool.h"

namespace cli {

// ---- hashes

namespace {

// Every update of the primitives takes a 32-bit count (Whirlpool's in bits),
// so longer inputs are fed in pieces of 64 MiB.
constexpr size_t kUpdatePiece = size_t{1} << 26;

union HashState {
  SHA1_CTX sha1;
  SHA256_CTX sha256;
  MD5_CTX md5;
  RIPEMD_CTX ripemd;
  TIGER_CTX tiger;
  HAVAL_CTX haval;
  WHIRLPOOL_CTX whirlpool;
};

// One hash function of the tools: its name, a note for the help text, the
// digest length, and the three steps over the shared state. `finish` writes
// the digest in the byte order of the primitive's self-test.
struct HashTool {
  const char* name;
  const char* note;
  size_t digest_bytes;
  void (*start)(HashState* s);
  void (*feed)(HashState* s, const uint8_t* data, uint32_t length);
  void (*finish)(HashState* s, uint8_t* digest);
};

// RIPEMD: the digest is the first bits/32 state words, least significant
// byte first.
template <int Bits>
void ripemd_start(HashState* s) { ripemd_init(&s->ripemd, Bits); }
void ripemd_feed(HashState* s, const uint8_t* d, uint32_t n) { ripemd_update(&s->ripemd, d, n); }
void ripemd_finish(HashState* s, uint8_t* digest) {
  ripemd_final(&s->ripemd);
  for (int i = 0; i < 10; ++i) sorvex::store_le32(digest + 4 * i, s->ripemd.state[i]);
}

// Tiger: the words a, b, c each most significant byte first; the shorter
// forms are the first 16 or 20 bytes of that.
void tiger_start(HashState* s) { tiger_init(&s->tiger); }
void tiger_feed(HashState* s, const uint8_t* d, uint32_t n) { tiger_update(&s->tiger, d, n); }
void tiger_finish(HashState* s, uint8_t* digest) {
  tiger_final(&s->tiger);
  for (int i = 0; i < 3; ++i) sorvex::store_be64(digest + 8 * i, s->tiger.state[i]);
}

// HAVAL with 3 passes.
template <int Bits>
void haval_start(HashState* s) { haval_init(&s->haval, 3, Bits); }
void haval_feed(HashState* s, const uint8_t* d, uint32_t n) { haval_update(&s->haval, d, n); }
void haval_finish(HashState* s, uint8_t* digest) { haval_final(&s->haval, digest); }

const HashTool kHashTools[] = {
    {"sha1", "", 20, [](HashState* s) { sha1_init(&s->sha1); },
     [](HashState* s, const uint8_t* d, uint32_t n) { sha1_update(&s->sha1, d, n); },
     [](HashState* s, uint8_t* digest) { sha1_final(&s->sha1, digest); }},
    {"sha256", "", 32, [](HashState* s) { sha256_init(&s->sha256); },
     [](HashState* s, const uint8_t* d, uint32_t n) { sha256_update(&s->sha256, d, n); },
     [](HashState* s, uint8_t* digest) { sha256_final(&s->sha256, digest); }},
    {"md5", "", 16, [](HashState* s) { md5_init(&s->md5); },
     [](HashState* s, const uint8_t* d, uint32_t n) { md5_update(&s->md5, d, n); },
     [](HashState* s, uint8_t* digest) { md5_final(&s->md5, digest); }},
    {"ripemd128", "", 16, ripemd_start<128>, ripemd_feed, ripemd_finish},
    {"ripemd160", "", 20, ripemd_start<160>, ripemd_feed, ripemd_finish},
    {"ripemd256", "", 32, ripemd_start<256>, ripemd_feed, ripemd_finish},
    {"ripemd320", "", 40, ripemd_start<320>, ripemd_feed, ripemd_finish},
    {"tiger128", "", 16, tiger_start, tiger_feed, tiger_finish},
    {"tiger160", "", 20, tiger_start, tiger_feed, tiger_finish},
    {"tiger", "192 bits", 24, tiger_start, tiger_feed, tiger_finish},
    {"haval160", "", 20, haval_start<160>, haval_feed, haval_finish},
    {"haval256", "3 passes", 32, haval_start<256>, haval_feed, haval_finish},
    {"whirlpool", "", 64, [](HashState* s) { whirlpool_init(&s->whirlpool); },
     [](HashState* s, const uint8_t* d, uint32_t n) { whirlpool_add(d, n * 8u, &s->whirlpool); },
     [](HashState* s, uint8_t* digest) { whirlpool_finalize(&s->whirlpool, digest); }},
};

// The one Hasher: a row of the table over its own state.
class ToolHasher : public Hasher {
 public:
  explicit ToolHasher(const HashTool& tool) : tool_(tool) { tool_.start(&state_); }
  void update(const uint8_t* data, size_t length) override {
    while (length > 0) {
      const size_t n = std::min(length, kUpdatePiece);
      tool_.feed(&state_, data, static_cast<uint32_t>(n));
      data += n;
      length -= n;
    }
  }
  std::string hex_digest() override {
    uint8_t digest[64];
    tool_.finish(&state_, digest);
    return bench::to_hex(digest, tool_.digest_bytes);
  }

 private:
  const HashTool& tool_;
  HashState state_;
};

const HashTool* find_hash(const std::string& name) {
  for (const HashTool& tool : kHashTools) {
    if (name == tool.name) return &tool;
  }
  return nullptr;
}

}  // namespace

const std::vector<std::string>& hash_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const HashTool& tool : kHashTools) list.push_back(tool.name);
    return list;
  }();
  return names;
}

namespace {

// Words of `text` in lines of at most `width` characters.
std::string wrap_words(const std::string& text, size_t width) {
  std::string out, line;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(pos, end - pos);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    pos = end + 1;
  }
  return out + line + "\n";
}

}  // namespace

const std::string& hash_tool_help() {
  static const std::string help = [] {
    std::string names;
    for (const HashTool& tool : kHashTools) {
      if (!names.empty()) names += ", ";
      names += tool.name;
      if (*tool.note != '\0') names += std::string(" (") + tool.note + ")";
    }
    return wrap_words("Prints 'hexdigest  name' for each FILE, or for standard input when no FILE or '-' is given. "
                      "NAME is one of " + names + ". Digests are in the byte order of the self-tests.",
                      76);
  }();
  return help;
}

std::unique_ptr<Hasher> make_hasher(const std::string& name) {
  const HashTool* tool = find_hash(name);
  if (tool == nullptr) return nullptr;
  return std::make_unique<ToolHasher>(*tool);
}

bool hash_fd(Hasher& hasher, int fd, int* error) {
  std::vector<uint8_t> buffer(65536);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    if (n == 0) return true;
    hasher.update(buffer.data(), static_cast<size_t>(n));
  }
}

// ---- block ciphers

namespace {

// The key state of one cipher tool run; Camellia's table is used by its key
// length, Serpent's key is padded to 256 bits first.
union CipherState {
  AES_CTX aes;
  TWOFISH_CTX twofish;
  SERPENT_CTX serpent;
  struct {
    CAMELLIA_KEY_TABLE table;
    int32_t key_bits;
  } camellia;
  RC6_CTX rc6;
  SEED_CTX seed;
  ANUBIS_CTX anubis;
  CAST256_CTX cast256;
};

// One block cipher of the tools: its name, the key lengths in bytes it takes,
// and key setup and the two directions on one block in place.
struct CipherTool {
  const char* name;
  std::vector<size_t> key_bytes;
  void (*key_setup)(CipherState* s, const uint8_t* key, size_t length);
  void (*encrypt)(const CipherState* s, uint8_t* block);
  void (*decrypt)(const CipherState* s, uint8_t* block);
};

std::vector<size_t> key_range(size_t first, size_t last, size_t step) {
  std::vector<size_t> lengths;
  for (size_t n = first; n <= last; n += step) lengths.push_back(n);
  return lengths;
}

int32_t bits(size_t bytes) { return static_cast<int32_t>(8 * bytes); }

void camellia_block(const CipherState* s, uint8_t* block, bool encrypt) {
  uint32_t words[4];
  for (int i = 0; i < 4; ++i) words[i] = sorvex::load_be32(block + 4 * i);
  if (s->camellia.key_bits == 128) {
    encrypt ? camellia_encrypt_128(s->camellia.table, words) : camellia_decrypt_128(s->camellia.table, words);
  } else {
    encrypt ? camellia_encrypt_256(s->camellia.table, words) : camellia_decrypt_256(s->camellia.table, words);
  }
  for (int i = 0; i < 4; ++i) sorvex::store_be32(block + 4 * i, words[i]);
}

// Ciphers with a separate output run into a local block, copied back.
void rc6_block(const CipherState* s, uint8_t* block, bool encrypt) {
  uint8_t out[16];
  encrypt ? rc6_encrypt(&s->rc6, block, out) : rc6_decrypt(&s->rc6, block, out);
  std::memcpy(block, out, 16);
}

void anubis_block(const CipherState* s, uint8_t* block, bool encrypt) {
  uint8_t out[16];
  anubis_crypt(block, out, encrypt ? s->anubis.enc_round_keys : s->anubis.dec_round_keys, s->anubis.rounds);
  std::memcpy(block, out, 16);
}

const std::vector<CipherTool>& cipher_table() {
  static const std::vector<CipherTool> table = {
      {"aes", {16, 24, 32}, [](CipherState* s, const uint8_t* k, size_t n) { aes_key_setup(&s->aes, k, bits(n)); },
       [](const CipherState* s, uint8_t* b) { aes_encrypt(&s->aes, b); },
       [](const CipherState* s, uint8_t* b) { aes_decrypt(&s->aes, b); }},
      {"twofish", {16}, [](CipherState* s, const uint8_t* k, size_t) { twofish_key_setup(&s->twofish, k); },
       [](const CipherState* s, uint8_t* b) { twofish_encrypt(&s->twofish, b); },
       [](const CipherState* s, uint8_t* b) { twofish_decrypt(&s->twofish, b); }},
      // Serpent pads any shorter key to 256 bits.
      {"serpent", key_range(1, 32, 1),
       [](CipherState* s, const uint8_t* k, size_t n) {
         uint8_t padded[32] = {};
         std::memcpy(padded, k, n);
         serpent_key_setup(&s->serpent, padded, bits(n));
         sorvex::wipe(padded, sizeof padded);
       },
       [](const CipherState* s, uint8_t* b) { serpent_encrypt(&s->serpent, b); },
       [](const CipherState* s, uint8_t* b) { serpent_decrypt(&s->serpent, b); }},
      {"camellia", {16, 24, 32},
       [](CipherState* s, const uint8_t* k, size_t n) {
         camellia_key_setup(bits(n), k, s->camellia.table);
         s->camellia.key_bits = bits(n);
       },
       [](const CipherState* s, uint8_t* b) { camellia_block(s, b, true); },
       [](const CipherState* s, uint8_t* b) { camellia_block(s, b, false); }},
      {"rc6", {16, 24, 32}, [](CipherState* s, const uint8_t* k, size_t n) { rc6_key_setup(&s->rc6, k, bits(n)); },
       [](const CipherState* s, uint8_t* b) { rc6_block(s, b, true); },
       [](const CipherState* s, uint8_t* b) { rc6_block(s, b, false); }},
      {"seed", {16}, [](CipherState* s, const uint8_t* k, size_t) { seed_key_setup(&s->seed, k); },
       [](const CipherState* s, uint8_t* b) { seed_encrypt(b, &s->seed); },
       [](const CipherState* s, uint8_t* b) { seed_decrypt(b, &s->seed); }},
      {"anubis", {16}, [](CipherState* s, const uint8_t* k, size_t) { anubis_key_setup(k, &s->anubis); },
       [](const CipherState* s, uint8_t* b) { anubis_block(s, b, true); },
       [](const CipherState* s, uint8_t* b) { anubis_block(s, b, false); }},
      // CAST-256 pads keys of 128 to 256 bits (whole 32-bit words) with zeros.
      {"cast256", key_range(16, 32, 4),
       [](CipherState* s, const uint8_t* k, size_t n) {
         cast256_key_setup(&s->cast256, k, static_cast<int32_t>(n));
       },
       [](const CipherState* s, uint8_t* b) { cast256_encrypt(&s->cast256, b); },
       [](const CipherState* s, uint8_t* b) { cast256_decrypt(&s->cast256, b); }},
  };
  return table;
}

const CipherTool* find_cipher(const std::string& name) {
  for (const CipherTool& tool : cipher_table()) {
    if (name == tool.name) return &tool;
  }
  return nullptr;
}

// Runs one cipher on the blocks in place. The key length is already checked.
void crypt_blocks(const CipherTool& tool, bool encrypt, const std::vector<uint8_t>& key,
                  std::vector<std::vector<uint8_t>>& blocks) {
  CipherState state;
  tool.key_setup(&state, key.data(), key.size());
  for (auto& b : blocks) (encrypt ? tool.encrypt : tool.decrypt)(&state, b.data());
  sorvex::wipe(&state, sizeof state);
}

std::string join_lengths(const std::vector<size_t>& lengths) {
  const bool consecutive = lengths.back() - lengths.front() + 1 == lengths.size();
  if (lengths.size() > 2 && consecutive) {
    return std::to_string(lengths.front()) + " to " + std::to_string(lengths.back());
  }
  std::string text;
  for (size_t i = 0; i < lengths.size(); ++i) {
    if (i > 0) text += i + 1 == lengths.size() ? " or " : ", ";
    text += std::to_string(lengths[i]);
  }
  return text;
}

}  // namespace

const std::vector<std::string>& cipher_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const CipherTool& tool : cipher_table()) list.push_back(tool.name);
    return list;
  }();
  return names;
}

std::string cipher_key_lengths(const std::string& name) {
  const CipherTool* tool = find_cipher(name);
  return tool ? join_lengths(tool->key_bytes) : std::string();
}

const std::string& cipher_tool_help() {
  static const std::string help = [] {
    std::string text =
        "Encrypts or decrypts each 16-byte block (32 hex digits) under the key and\n"
        "prints one hex block per line. Key lengths in bytes:\n";
    // Two columns, each as wide as its widest cell (narrow enough for the
    // manual page's indent too).
    constexpr size_t kColumns = 2;
    std::vector<std::string> cells;
    for (const CipherTool& tool : cipher_table()) cells.push_back(std::string(tool.name) + " " + join_lengths(tool.key_bytes));
    size_t width[kColumns] = {};
    for (size_t i = 0; i < cells.size(); ++i) width[i % kColumns] = std::max(width[i % kColumns], cells[i].size());
    for (size_t i = 0; i < cells.size(); i += kColumns) {
      std::string line = " ";
      for (size_t j = i; j < cells.size() && j < i + kColumns; ++j) {
        line += " " + cells[j];
        if (j + 1 < i + kColumns && j + 1 < cells.size()) line += std::string(width[j % kColumns] - cells[j].size() + 1, ' ');
      }
      text += line + "\n";
    }
    return text +
           "Byte orders are those of the self-tests (CAST-256 takes each 32-bit word\n"
           "least significant byte first).\n";
  }();
  return help;
}

CipherToolResult run_cipher_tool(const std::string& name, bool encrypt, const std::string& key_hex,
                                 const std::vector<std::string>& blocks_hex) {
  CipherToolResult result;
  const CipherTool* tool = find_cipher(name);
  if (!tool) {
    result.error = "unknown cipher '" + name + "'";
    return result;
  }
  std::vector<uint8_t> key;
  if (!bench::parse_hex(key_hex, &key)) {
    result.error = "the key is not hexadecimal (an even number of digits 0-9, a-f)";
    return result;
  }
  if (std::find(tool->key_bytes.begin(), tool->key_bytes.end(), key.size()) == tool->key_bytes.end()) {
    result.error = name + " takes a key of " + join_lengths(tool->key_bytes) + " bytes, not " +
                   std::to_string(key.size());
    return result;
  }
  if (blocks_hex.empty()) {
    result.error = "no block given";
    return result;
  }
  std::vector<std::vector<uint8_t>> blocks;
  for (size_t i = 0; i < blocks_hex.size(); ++i) {
    std::vector<uint8_t> block;
    if (!bench::parse_hex(blocks_hex[i], &block) || block.size() != 16) {
      result.error = "block " + std::to_string(i + 1) + " is not 32 hexadecimal digits (16 bytes)";
      return result;
    }
    blocks.push_back(std::move(block));
  }
  crypt_blocks(*tool, encrypt, key, blocks);
  sorvex::wipe(key.data(), key.size());
  for (const auto& b : blocks) result.blocks.push_back(bench::to_hex(b.data(), b.size()));
  result.ok = true;
  return result;
}

}  // namespace cli
