// The crypto seam in the browser: mbedtls, built for WebAssembly from Debian's source package.
// Random bytes come from the host's secure generator (the browser's crypto.getRandomValues, node's
// randomFillSync), stirred by a CTR-DRBG. Under node (the headless run) the key derivation is
// node's own, native one: the same PBKDF2, several times faster than the WebAssembly's.
#include <emscripten.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/gcm.h>
#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>
#include <mbedtls/platform_util.h>
#include <mbedtls/sha256.h>

#include <cstdint>
#include <cstring>

#include "platform/crypto.h"

namespace platform::crypto {

namespace {

// Sizes and counts below this pass to JavaScript as ints.
constexpr std::size_t kMost = 1u << 30;

// The host's secure generator fills the whole request in one call (the runtime's getentropy asks
// it for one byte at a time). 0 when it has none.
// clang-format off
EM_JS(int, HostRandomFill, (unsigned char* out, int size), {
  if (typeof process !== 'undefined' && process.versions && process.versions.node && typeof require === 'function') {
    require('crypto').randomFillSync(HEAPU8, out, size);
    return 1;
  }
  if (typeof crypto !== 'object' || typeof crypto.getRandomValues !== 'function') return 0;
  // getRandomValues fills at most 65536 bytes a call.
  for (var done = 0; done < size; done += 65536)
    crypto.getRandomValues(HEAPU8.subarray(out + done, out + Math.min(size, done + 65536)));
  return 1;
});
// clang-format on

int Entropy(void*, unsigned char* out, std::size_t size) {
  return size < kMost && HostRandomFill(out, int(size)) ? 0 : -1;
}

// The host's own key derivation, beside the game's thread, through the four functions that the
// build's pre-script gives (web/pre.js: the browser's PBKDF2, which answers later; web/
// node_pre.js: node's, on a thread of node's): DeriveAhead starts one, CollectKey hands its key
// over (node's waits for it; the browser's gives it only once it has come), KeyComing says the
// browser's is still on its way, AfterKeys calls back once they are all done. Where a function is
// missing, the host has no such derivation.
// clang-format off
EM_JS(int, HostDeriveKeyAhead, (const char* password, int passwordSize, const unsigned char* salt, int saltSize,
                                int iterations, int keySize), {
  if (typeof Module.blazeDeriveAhead !== 'function') return 0;
  return Module.blazeDeriveAhead(HEAPU8.slice(password, password + passwordSize), HEAPU8.slice(salt, salt + saltSize),
                                 iterations, keySize) ? 1 : 0;
});

EM_JS(int, HostKeyAheadComing, (const char* password, int passwordSize, const unsigned char* salt, int saltSize,
                                int iterations, int keySize), {
  if (typeof Module.blazeKeyComing !== 'function') return 0;
  var passwordBytes = HEAPU8.slice(password, password + passwordSize);
  var coming = Module.blazeKeyComing(passwordBytes, HEAPU8.slice(salt, salt + saltSize), iterations, keySize);
  passwordBytes.fill(0);
  return coming ? 1 : 0;
});

// Calls the function `then` (its index in the wasm's table) once the keys started ahead are done.
EM_JS(void, HostAfterKeysAhead, (int then), {
  var call = function() { wasmTable.get(then)(); };
  if (typeof Module.blazeAfterKeys === 'function') Module.blazeAfterKeys(call);
  else call();
});

// 1 with the key written: the one started ahead with these inputs, or else node's own PBKDF2 on
// the spot. 0 where the host has neither (a browser whose key has not come: DeriveKey then
// derives it with mbedtls).
EM_JS(int, HostDeriveKey, (const char* password, int passwordSize, const unsigned char* salt, int saltSize,
                           int iterations, unsigned char* key, int keySize), {
  var passwordBytes = HEAPU8.slice(password, password + passwordSize);
  var saltBytes = HEAPU8.slice(salt, salt + saltSize);
  var derived = typeof Module.blazeCollectKey === 'function' &&
                Module.blazeCollectKey(passwordBytes, saltBytes, iterations, keySize);
  if (!derived && typeof process !== 'undefined' && process.versions && process.versions.node &&
      typeof require === 'function')
    derived = require('crypto').pbkdf2Sync(passwordBytes, saltBytes, iterations, keySize, 'sha256');
  passwordBytes.fill(0);
  if (!derived) return 0;
  HEAPU8.set(derived, key);
  derived.fill(0);
  return 1;
});
// clang-format on

struct Gcm {
  mbedtls_gcm_context ctx;
  Gcm() { mbedtls_gcm_init(&ctx); }
  ~Gcm() { mbedtls_gcm_free(&ctx); }
};

}  // namespace

bool DeriveKey(std::string_view password, const unsigned char* salt, std::size_t saltSize, std::uint32_t iterations,
               unsigned char* key, std::size_t keySize) {
  if (password.size() < kMost && saltSize < kMost && keySize < kMost && iterations < kMost &&
      HostDeriveKey(password.data(), int(password.size()), salt, int(saltSize), int(iterations), key, int(keySize)))
    return true;
  mbedtls_md_context_t md;
  mbedtls_md_init(&md);
  bool ok = mbedtls_md_setup(&md, mbedtls_md_info_from_type(MBEDTLS_MD_SHA256), 1) == 0 &&
            mbedtls_pkcs5_pbkdf2_hmac(&md, reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                                      salt, saltSize, iterations, std::uint32_t(keySize), key) == 0;
  mbedtls_md_free(&md);
  return ok;
}

bool DeriveKeyAhead(std::string_view password, const unsigned char* salt, std::size_t saltSize,
                    std::uint32_t iterations, std::size_t keySize) {
  return password.size() < kMost && saltSize < kMost && keySize < kMost && iterations < kMost &&
         HostDeriveKeyAhead(password.data(), int(password.size()), salt, int(saltSize), int(iterations), int(keySize));
}

bool KeyAheadComing(std::string_view password, const unsigned char* salt, std::size_t saltSize,
                    std::uint32_t iterations, std::size_t keySize) {
  return password.size() < kMost && saltSize < kMost && keySize < kMost && iterations < kMost &&
         HostKeyAheadComing(password.data(), int(password.size()), salt, int(saltSize), int(iterations), int(keySize));
}

void AfterKeysAhead(void (*then)()) { HostAfterKeysAhead(int(reinterpret_cast<std::intptr_t>(then))); }

bool SealAesGcm(const unsigned char* key, const unsigned char* nonce, std::size_t nonceSize, const unsigned char* aad,
                std::size_t aadSize, const unsigned char* plain, std::size_t size, unsigned char* cipher,
                unsigned char* tag) {
  Gcm g;
  return mbedtls_gcm_setkey(&g.ctx, MBEDTLS_CIPHER_ID_AES, key, kAesKeySize * 8) == 0 &&
         mbedtls_gcm_crypt_and_tag(&g.ctx, MBEDTLS_GCM_ENCRYPT, size, nonce, nonceSize, aad, aadSize, plain, cipher,
                                   kGcmTagSize, tag) == 0;
}

bool OpenAesGcm(const unsigned char* key, const unsigned char* nonce, std::size_t nonceSize, const unsigned char* aad,
                std::size_t aadSize, const unsigned char* cipher, std::size_t size, const unsigned char* tag,
                unsigned char* plain) {
  Gcm g;
  return mbedtls_gcm_setkey(&g.ctx, MBEDTLS_CIPHER_ID_AES, key, kAesKeySize * 8) == 0 &&
         mbedtls_gcm_auth_decrypt(&g.ctx, size, nonce, nonceSize, aad, aadSize, tag, kGcmTagSize, cipher, plain) == 0;
}

bool RandomBytes(unsigned char* out, std::size_t size) {
  mbedtls_ctr_drbg_context drbg;
  mbedtls_ctr_drbg_init(&drbg);
  static const char kPersonal[] = "blazerun save store";
  bool ok = mbedtls_ctr_drbg_seed(&drbg, Entropy, nullptr, reinterpret_cast<const unsigned char*>(kPersonal),
                                  sizeof kPersonal - 1) == 0;
  // The DRBG hands out at most MBEDTLS_CTR_DRBG_MAX_REQUEST bytes a call.
  while (ok && size > 0) {
    const std::size_t n = size < MBEDTLS_CTR_DRBG_MAX_REQUEST ? size : MBEDTLS_CTR_DRBG_MAX_REQUEST;
    ok = mbedtls_ctr_drbg_random(&drbg, out, n) == 0;
    out += n;
    size -= n;
  }
  mbedtls_ctr_drbg_free(&drbg);
  return ok;
}

void Wipe(void* data, std::size_t size) { mbedtls_platform_zeroize(data, size); }

bool Sha256(const Part* parts, std::size_t count, unsigned char* out) {
  mbedtls_sha256_context ctx;
  mbedtls_sha256_init(&ctx);
  bool ok = mbedtls_sha256_starts_ret(&ctx, 0) == 0;
  for (std::size_t i = 0; ok && i < count; ++i)
    ok = mbedtls_sha256_update_ret(&ctx, static_cast<const unsigned char*>(parts[i].data), parts[i].size) == 0;
  ok = ok && mbedtls_sha256_finish_ret(&ctx, out) == 0;
  mbedtls_sha256_free(&ctx);
  return ok;
}

}  // namespace platform::crypto
