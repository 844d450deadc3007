// Files the report tools write: text files (CSV tables) and the folders they go into.
#pragma once

#include <string>

namespace platform {

// Writes text as the whole file. Throws std::runtime_error naming the file when it cannot.
void WriteTextFile(const std::string& path, const std::string& text);
// Makes a folder and its parents as needed. Throws std::runtime_error naming it when it cannot.
void MakeFolder(const std::string& path);
// The folder part of a path ("" for a bare file name).
std::string FolderOf(const std::string& path);

}  // namespace platform
