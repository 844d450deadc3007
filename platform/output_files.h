// Files the report tools write: text files (CSV tables) and the folders they go into.
#pragma once

#include <string>

namespace platform {

// Writes text as the whole file. Throws std::runtime_error naming the file when it cannot.
void WriteTextFile(const std::string& path, const std::string& text);
// Makes a folder and its parents as needed. Throws std::runtime_error naming it when it cannot.
void MakeFolder(const std::string& path);
// Readies a file that a command will write later: makes its folder and its parents as needed and
// checks that the file can be written there, leaving no file behind (one already there is kept
// as it is). Throws std::runtime_error naming the file and the reason when it cannot, so that a
// command can refuse before its work rather than lose it at the end.
void PrepareOutputFile(const std::string& path);
// The same for a folder that a command will write files into.
void PrepareOutputFolder(const std::string& path);
// The folder part of a path ("" for a bare file name).
std::string FolderOf(const std::string& path);

}  // namespace platform
