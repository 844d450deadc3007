#include "platform/png.h"

#include <stdexcept>

#include <stb/stb_image_write.h>

namespace platform {

void WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() < std::size_t(width) * std::size_t(height) * 4)
    throw std::runtime_error(path + ": no image to write (" + std::to_string(width) + " x " + std::to_string(height) + ")");
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4))
    throw std::runtime_error(path + ": cannot write the PNG file (check that its folder exists and is writable)");
}

}  // namespace platform
