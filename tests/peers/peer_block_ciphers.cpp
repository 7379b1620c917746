// SPDX-License-Identifier: BSD-2-Clause
#include "peer_block_ciphers.h"

#include <cstring>

#include "peer_cipher_wrappers.h"

namespace peer {
namespace {

// A wrapper of peer_cipher_wrappers.h behind the virtual interface.
template <class W>
class Adapter final : public BlockCipher {
 public:
  bool set_key(const uint8_t* key, size_t len) override {
    if (!w_.set_key(key, len)) return false;
    if constexpr (wrap::HasBlocksKey<W>::value) return w_.set_blocks_key(key, len);
    return true;
  }
  bool set_encrypt_key(const uint8_t* key, size_t len) override {
    if constexpr (wrap::HasEncryptKey<W>::value) return w_.set_encrypt_key(key, len);
    return w_.set_key(key, len);
  }
  void encrypt(const uint8_t* in, uint8_t* out) override { w_.encrypt(in, out); }
  void decrypt(const uint8_t* in, uint8_t* out) override { w_.decrypt(in, out); }
  void encrypt_blocks(uint8_t* b, size_t n) override {
    if constexpr (wrap::HasOwnBlocks<W>::value) {
      w_.encrypt_blocks(b, n);
    } else {
      BlockCipher::encrypt_blocks(b, n);
    }
  }
  void decrypt_blocks(uint8_t* b, size_t n) override {
    if constexpr (wrap::HasOwnBlocks<W>::value) {
      w_.decrypt_blocks(b, n);
    } else {
      BlockCipher::decrypt_blocks(b, n);
    }
  }
  bool own_blocks_call() const override { return wrap::HasOwnBlocks<W>::value; }

 private:
  W w_;
};

bool slot_only(const char* lib) { return std::strcmp(lib, "openssl-lowlevel") == 0; }

}  // namespace

std::vector<std::string> block_cipher_libs(Cipher cipher) {
  std::vector<std::string> libs;
  wrap::for_each_cipher_wrapper([&](Cipher c, const char* lib, auto) {
    if (c == cipher && !slot_only(lib)) libs.push_back(lib);
  });
  return libs;
}

std::unique_ptr<BlockCipher> make_block_cipher(const std::string& lib, Cipher cipher) {
  std::unique_ptr<BlockCipher> made;
  wrap::for_each_cipher_wrapper([&](Cipher c, const char* name, auto tag) {
    if (!made && c == cipher && lib == name && !slot_only(name))
      made = std::make_unique<Adapter<typename decltype(tag)::type>>();
  });
  return made;
}

bool anubis_tweaked_self_test() { return anubis_test() == CRYPT_OK; }

}  // namespace peer
