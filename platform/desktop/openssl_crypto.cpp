// The crypto seam on the desktop: OpenSSL 3.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>

#include "platform/crypto.h"

namespace platform::crypto {

namespace {
// Owns one cipher context, so every way out of the calls below frees it. Creation can fail and
// leave null, which callers test first and the free function accepts.
struct CipherCtx {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};
// OpenSSL takes these lengths as int; a larger size would change value in the cast, so callers
// refuse it first.
bool FitsInt(std::size_t n) { return n <= std::size_t(INT_MAX); }
}  // namespace

// PBKDF2 with HMAC-SHA-256, filling exactly keySize bytes. The run time grows with the iteration
// count, and the call blocks until it is done.
bool DeriveKey(std::string_view password, const unsigned char* salt, std::size_t saltSize, std::uint32_t iterations,
               unsigned char* key, std::size_t keySize) {
  if (!FitsInt(password.size()) || !FitsInt(saltSize) || !FitsInt(keySize) || iterations > INT_MAX) return false;
  return PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt, int(saltSize), int(iterations), EVP_sha256(),
                           int(keySize), key) == 1;
}

// The save store derives on its committer's thread already.
bool DeriveKeyAhead(std::string_view, const unsigned char*, std::size_t, std::uint32_t, std::size_t) { return false; }
bool KeyAheadComing(std::string_view, const unsigned char*, std::size_t, std::uint32_t, std::size_t) { return false; }
// No key is ever under way ahead of time here, so the callback runs at once, on the caller's
// thread.
void AfterKeysAhead(void (*then)()) { then(); }

// Encrypts with AES-256-GCM, so the key must be 32 bytes and cipher needs room for size bytes. A
// nonce must never be used twice with the same key.
bool SealAesGcm(const unsigned char* key, const unsigned char* nonce, std::size_t nonceSize, const unsigned char* aad,
                std::size_t aadSize, const unsigned char* plain, std::size_t size, unsigned char* cipher,
                unsigned char* tag) {
  if (!FitsInt(nonceSize) || !FitsInt(aadSize) || !FitsInt(size)) return false;
  CipherCtx c;
  int len = 0, fin = 0;
  // The order matters: the cipher is chosen first, then the nonce length, and only then are the
  // key and nonce loaded. The additional data goes in with a null output, so it is authenticated
  // but not encrypted. The second update overwrites len, so 100 bytes of plain text give len 100
  // and fin 0. The tag exists only after the final call.
  return c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
         EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, int(nonceSize), nullptr) == 1 &&
         EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key, nonce) == 1 &&
         EVP_EncryptUpdate(c.ctx, nullptr, &len, aad, int(aadSize)) == 1 &&
         EVP_EncryptUpdate(c.ctx, cipher, &len, plain, int(size)) == 1 &&
         EVP_EncryptFinal_ex(c.ctx, cipher + len, &fin) == 1 && std::size_t(len + fin) == size &&
         EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, int(kGcmTagSize), tag) == 1;
}

// Reverses SealAesGcm and needs the same key, nonce and additional data. The tag is checked in the
// final call, after plain has been written, so the caller must discard plain when this returns
// false.
bool OpenAesGcm(const unsigned char* key, const unsigned char* nonce, std::size_t nonceSize, const unsigned char* aad,
                std::size_t aadSize, const unsigned char* cipher, std::size_t size, const unsigned char* tag,
                unsigned char* plain) {
  if (!FitsInt(nonceSize) || !FitsInt(aadSize) || !FitsInt(size)) return false;
  CipherCtx c;
  int len = 0, fin = 0;
  return c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
         EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, int(nonceSize), nullptr) == 1 &&
         EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key, nonce) == 1 &&
         EVP_DecryptUpdate(c.ctx, nullptr, &len, aad, int(aadSize)) == 1 &&
         EVP_DecryptUpdate(c.ctx, plain, &len, cipher, int(size)) == 1 &&
         EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, int(kGcmTagSize), const_cast<unsigned char*>(tag)) == 1 &&
         EVP_DecryptFinal_ex(c.ctx, plain + len, &fin) == 1 && std::size_t(len + fin) == size;
}

bool RandomBytes(unsigned char* out, std::size_t size) { return FitsInt(size) && RAND_bytes(out, int(size)) == 1; }

// OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is not read
// again.
void Wipe(void* data, std::size_t size) { OPENSSL_cleanse(data, size); }

// Hashes the parts as one continuous run of bytes, and out needs 32 bytes. Boundaries leave no
// trace: "ab" and "c" give the same digest as "a" and "bc". The first failure stops the loop, and
// the context is freed either way.
bool Sha256(const Part* parts, std::size_t count, unsigned char* out) {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  bool ok = md && EVP_DigestInit_ex(md, EVP_sha256(), nullptr) == 1;
  for (std::size_t i = 0; ok && i < count; ++i) ok = EVP_DigestUpdate(md, parts[i].data, parts[i].size) == 1;
  unsigned int size = 0;
  ok = ok && EVP_DigestFinal_ex(md, out, &size) == 1 && size == 32;
  EVP_MD_CTX_free(md);
  return ok;
}

}  // namespace platform::crypto
