// file_bytes.h — a file's whole bytes read into a string, and a string written as a file's
// whole bytes, for tests that set up or look at settings files, traces and program output.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ztest {

// The file's bytes as they are (no newline translation); empty when it cannot be read.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Makes the file hold exactly these bytes, replacing what it held.
inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

}  // namespace ztest
