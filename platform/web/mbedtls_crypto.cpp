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

// Has the host derive the key that HostDeriveKey will be asked for, beside the game's thread: the
// node build's pre-script keeps a thread of node's ready for it; a browser has its own PBKDF2,
// which answers later (a promise; in a secure page only), and keeps the job with its inputs to be
// found by and the key once it has come. 0 where the host can do neither (DeriveKey derives when
// asked).
// clang-format off
EM_JS(int, HostDeriveKeyAhead, (const char* password, int passwordSize, const unsigned char* salt, int saltSize,
                                int iterations, int keySize), {
  var passwordBytes = HEAPU8.slice(password, password + passwordSize);
  var saltBytes = HEAPU8.slice(salt, salt + saltSize);
  if (typeof Module.blazeDeriveAhead === 'function')
    return Module.blazeDeriveAhead(passwordBytes, saltBytes, iterations, keySize) ? 1 : 0;
  if (typeof crypto !== 'object' || !crypto.subtle || typeof Promise !== 'function') return 0;
  var job = {password: passwordBytes, salt: saltBytes, iterations: iterations, keySize: keySize, key: null,
             failed: false, started: Date.now()};
  job.done = crypto.subtle.importKey('raw', passwordBytes, 'PBKDF2', false, ['deriveBits'])
    .then(function(base) {
      return crypto.subtle.deriveBits({name: 'PBKDF2', hash: 'SHA-256', salt: saltBytes, iterations: iterations},
                                      base, keySize * 8);
    })
    .then(function(bits) {
      job.key = new Uint8Array(bits);
      if (job.dropped) job.key.fill(0);  // asked for before it came, and derived then
    }, function() { job.failed = true; });  // derived when asked
  (Module.blazeKeyJobs = Module.blazeKeyJobs || []).push(job);
  return 1;
});

// 1 while the browser's job with these inputs has neither answered nor failed, for at most a few
// seconds from its start (past them, DeriveKey derives the key itself).
EM_JS(int, HostKeyAheadComing, (const char* password, int passwordSize, const unsigned char* salt, int saltSize,
                                int iterations, int keySize), {
  var passwordBytes = HEAPU8.slice(password, password + passwordSize);
  var saltBytes = HEAPU8.slice(salt, salt + saltSize);
  var same = function(a, b) { return a.length === b.length && a.every(function(v, i) { return v === b[i]; }); };
  var coming = (Module.blazeKeyJobs || []).some(function(job) {
    return !job.key && !job.failed && Date.now() - job.started < 3000 && job.iterations === iterations &&
           job.keySize === keySize && same(job.salt, saltBytes) && same(job.password, passwordBytes);
  });
  passwordBytes.fill(0);
  return coming ? 1 : 0;
});

// Calls the function `then` (its index in the wasm's table) once the browser's jobs have all
// answered (or failed), or at once when none is under way.
EM_JS(void, HostAfterKeysAhead, (int then), {
  var pending = (Module.blazeKeyJobs || []).filter(function(job) { return !job.key; }).map(function(job) {
    return job.done;
  });
  if (!pending.length) {
    wasmTable.get(then)();
    return;
  }
  // A browser whose derivation never answers still starts the game, a few seconds later: the key
  // is then derived when asked.
  var called = false;
  var call = function() {
    if (called) return;
    called = true;
    wasmTable.get(then)();
  };
  Promise.all(pending).then(call);
  setTimeout(call, 3000);
});

// 1 with the key written, 0 where the host has no PBKDF2 of its own that answers at once (a
// browser: DeriveKey then derives it with mbedtls). A key started ahead with the same inputs is
// collected: in node waited for if it is not done yet; in a browser taken if it has come. Under
// node a key whose worker failed or does not answer is derived here.
EM_JS(int, HostDeriveKey, (const char* password, int passwordSize, const unsigned char* salt, int saltSize,
                           int iterations, unsigned char* key, int keySize), {
  var passwordBytes = HEAPU8.slice(password, password + passwordSize);
  var saltBytes = HEAPU8.slice(salt, salt + saltSize);
  var same = function(a, b) { return a.length === b.length && a.every(function(v, i) { return v === b[i]; }); };
  var derived = null;
  var jobs = Module.blazeKeyJobs || [];
  for (var i = 0; i < jobs.length; ++i) {
    var job = jobs[i];
    if (job.iterations !== iterations || job.keySize !== keySize || !same(job.salt, saltBytes) ||
        !same(job.password, passwordBytes))
      continue;
    // Taken now or never: a key that comes later is not kept.
    jobs.splice(i, 1);
    job.password.fill(0);
    derived = job.key;
    job.dropped = !derived;
    // Counted for the page's tests: keys that did not cost the page's thread a derivation.
    if (derived) Module.blazeKeysTaken = (Module.blazeKeysTaken || 0) + 1;
    break;
  }
  var node = typeof process !== 'undefined' && process.versions && process.versions.node && typeof require === 'function';
  if (!derived && node && typeof Module.blazeCollectKey === 'function')
    derived = Module.blazeCollectKey(passwordBytes, saltBytes, iterations, keySize);
  if (!derived && node) derived = require('crypto').pbkdf2Sync(passwordBytes, saltBytes, iterations, keySize, 'sha256');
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
