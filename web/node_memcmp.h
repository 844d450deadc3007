// The node build's memcmp (web/node_memcmp.cpp). WebAssembly's code generator never expands a
// compare of a known size into loads, as native ones do, so every compare of a pose's floats and
// of a name's characters called the C library's, which walks a byte at a time. This one walks
// eight bytes at a time and, built with the game, inlines where the size is known. Same contract
// as memcmp: the sign of the first differing byte, read as unsigned char.
#pragma once

#include <cstddef>
#include <cstdint>

namespace web {

namespace detail {

// The sign of the first differing byte of two different little-endian words.
template <typename Word>
int FirstDifference(Word a, Word b) {
  const int shift = __builtin_ctzll(static_cast<unsigned long long>(a ^ b)) & ~7;
  const unsigned x = static_cast<unsigned>(a >> shift) & 0xff, y = static_cast<unsigned>(b >> shift) & 0xff;
  return x < y ? -1 : 1;
}

template <typename Word>
Word Load(const unsigned char* p) {
  Word w;
  __builtin_memcpy(&w, p, sizeof w);
  return w;
}

}  // namespace detail

// Little-endian targets only (WebAssembly is; so are the machines the tests run on).
inline int CompareBytes(const void* left, const void* right, std::size_t size) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
  const auto* l = static_cast<const unsigned char*>(left);
  const auto* r = static_cast<const unsigned char*>(right);
  for (; size >= 8; size -= 8, l += 8, r += 8) {
    const auto a = detail::Load<std::uint64_t>(l), b = detail::Load<std::uint64_t>(r);
    if (a != b) return detail::FirstDifference(a, b);
  }
  if (size >= 4) {
    const auto a = detail::Load<std::uint32_t>(l), b = detail::Load<std::uint32_t>(r);
    if (a != b) return detail::FirstDifference(a, b);
    size -= 4, l += 4, r += 4;
  }
  for (; size > 0; --size, ++l, ++r)
    if (*l != *r) return *l < *r ? -1 : 1;
  return 0;
}

}  // namespace web
