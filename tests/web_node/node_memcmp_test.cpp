// The node build's memcmp against the C library's: the sign for a difference at every place of
// every length up to three words, on unaligned buffers, with later bytes differing the other way.
#include "web/node_memcmp.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(NodeMemcmp, SignOfTheFirstDifferenceAtEveryPlace) {
  // Pairs of differing bytes: the high bit counts as unsigned (0x80 is above 0x7f).
  const unsigned char pairs[][2] = {{0x00, 0x01}, {0x7f, 0x80}, {0xfe, 0xff}, {0x00, 0xff}};
  alignas(8) unsigned char a[32], b[32];
  for (std::size_t offset = 0; offset < 3; ++offset)
    for (std::size_t size = 0; size <= 24; ++size) {
      for (std::size_t i = 0; i < size + offset; ++i) a[i] = b[i] = static_cast<unsigned char>(0x41 + i);
      ASSERT_EQ(web::CompareBytes(a + offset, b + offset, size), 0) << "size " << size;
      for (std::size_t at = 0; at < size; ++at)
        for (const auto& p : pairs)
          for (int swap = 0; swap < 2; ++swap) {
            for (std::size_t i = 0; i < size; ++i) a[offset + i] = b[offset + i] = static_cast<unsigned char>(0x41 + i);
            a[offset + at] = p[swap];
            b[offset + at] = p[1 - swap];
            // A later byte that differs the other way must not decide.
            if (at + 1 < size) a[offset + size - 1] = p[1 - swap], b[offset + size - 1] = p[swap];
            EXPECT_EQ(Sign(web::CompareBytes(a + offset, b + offset, size)),
                      Sign(std::memcmp(a + offset, b + offset, size)))
                << "size " << size << ", first difference at " << at << ", offset " << offset;
          }
    }
}

}  // namespace
