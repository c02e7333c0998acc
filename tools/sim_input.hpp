// Reading a horavant-sim script from a file or standard input, within limits.
#pragma once

#include <cstddef>
#include <string>

namespace hv::sim {

inline constexpr std::size_t max_script_bytes = 16u << 20;
inline constexpr std::size_t max_line_bytes = 4096;

struct ReadError {
  int line = 0;  // 0 when the file as a whole cannot be read
  std::string what;
};

// The whole script; "-" is standard input, anything else must be a regular file.
// Throws ReadError.
std::string read_script(const std::string& path);

// The same from an open descriptor (not closed).
std::string read_script_fd(int fd);

}  // namespace hv::sim
