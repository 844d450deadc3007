#include "platform/png.h"

#include <stdexcept>
#include <string>

#include <stb/stb_image_write.h>

#include "platform/output_files.h"

namespace platform {

void WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() < std::size_t(width) * std::size_t(height) * 4)
    throw std::runtime_error(path + ": no image to write (" + std::to_string(width) + " x " + std::to_string(height) +
                             ")");
  // Encoded in memory, then written by a writer that checks every byte: the library's own file
  // writer does not tell a short write (a full disk, the file-size limit) from a whole one.
  std::string encoded;
  auto append = [](void* out, void* data, int size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), std::size_t(size));
  };
  if (!stbi_write_png_to_func(append, &encoded, width, height, 4, rgba.data(), width * 4))
    throw std::runtime_error(path + ": the PNG image could not be encoded");
  WriteTextFile(path, encoded);
}

}  // namespace platform
