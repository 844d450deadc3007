// The crypto the save store seals its files with, behind one small seam: each target links the
// backend of its own library (the desktop OpenSSL, the browser mbedtls). Both compute the same
// standard functions, so a file sealed by one build opens in the other.
//
// Implements:
//   - DeriveKey: PBKDF2-HMAC-SHA256
//   - DeriveKeyAhead: starts a DeriveKey beside the caller, where the backend can and the caller
//     would otherwise wait for it (the browser and the node build, which have no threads of
//     their own); AfterKeysAhead: a call once those are done
//   - SealAesGcm / OpenAesGcm: AES-256-GCM with additional authenticated data and a 16-byte tag;
//     opening fails (and leaves nothing usable) when the tag does not match
//   - Sha256: the SHA-256 digest of the parts given, in order
//   - RandomBytes: from the system's secure generator
//   - Wipe: clears key material in a way the compiler does not drop
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::crypto {

constexpr std::size_t kAesKeySize = 32;
constexpr std::size_t kGcmTagSize = 16;

bool DeriveKey(std::string_view password, const unsigned char* salt, std::size_t saltSize, std::uint32_t iterations,
               unsigned char* key, std::size_t keySize);
// Starts deriving the key that a DeriveKey with the same inputs will ask for, so that it then only
// collects it; false where the backend derives when asked (DeriveKey works the same either way).
bool DeriveKeyAhead(std::string_view password, const unsigned char* salt, std::size_t saltSize,
                    std::uint32_t iterations, std::size_t keySize);
// True while the key of a derivation started ahead with these inputs has not come yet but will
// without waiting (the browser's; for at most a few seconds): a caller that can come back later
// does so rather than derive it itself.
bool KeyAheadComing(std::string_view password, const unsigned char* salt, std::size_t saltSize,
                    std::uint32_t iterations, std::size_t keySize);
// Calls `then` once every derivation started ahead is done (at once where none is under way):
// where the backend's derivation answers later (the browser), what needs those keys waits so.
void AfterKeysAhead(void (*then)());
// `cipher` receives `size` bytes, `tag` kGcmTagSize bytes.
bool SealAesGcm(const unsigned char* key, const unsigned char* nonce, std::size_t nonceSize, const unsigned char* aad,
                std::size_t aadSize, const unsigned char* plain, std::size_t size, unsigned char* cipher,
                unsigned char* tag);
// `plain` receives `size` bytes; false when the data or the tag was altered or the key is wrong.
bool OpenAesGcm(const unsigned char* key, const unsigned char* nonce, std::size_t nonceSize, const unsigned char* aad,
                std::size_t aadSize, const unsigned char* cipher, std::size_t size, const unsigned char* tag,
                unsigned char* plain);
// `out` receives 32 bytes: the digest of the `count` parts one after another.
struct Part {
  const void* data;
  std::size_t size;
};
bool Sha256(const Part* parts, std::size_t count, unsigned char* out);
bool RandomBytes(unsigned char* out, std::size_t size);
void Wipe(void* data, std::size_t size);

}  // namespace platform::crypto
