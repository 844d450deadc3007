// memcmp for the node build: see web/node_memcmp.h.
#include "web/node_memcmp.h"

extern "C" int memcmp(const void* left, const void* right, std::size_t size) {
  return web::CompareBytes(left, right, size);
}
