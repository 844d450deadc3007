// The physics library's heap: every allocation Bullet makes (its arrays, pair caches, manifolds,
// bodies' internals) comes from storage reserved when the first physics world is made, kept in
// size classes and handed out again, so that a step never reaches malloc once the lists have
// reached their working sizes.
//
// Implements: installing the library's allocation hooks (once, before its first allocation), a
// segregated free list over reserved chunks, and the figures of what it holds.
#pragma once

#include <cstddef>

namespace platform::physics_memory {

// Installs the hooks; safe to call again. The physics world calls it before it makes anything.
void Install();

struct Figures {
  std::size_t reserved = 0;  // bytes of the chunks taken from the heap
  std::size_t inUse = 0;     // bytes of blocks handed out now (by their size class)
  std::size_t peak = 0;      // the most inUse has been
  long chunks = 0;           // chunks taken from the heap: the first, then one each time it ran out
};
Figures Read();

}  // namespace platform::physics_memory
