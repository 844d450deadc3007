// Writing an RGBA image as a PNG file (stb_image_write underneath).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Rows from the top, 4 bytes per pixel. Throws std::runtime_error naming the file on failure.
void WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace platform
