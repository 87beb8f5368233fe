// Paths to and from UTF-8 text, alike in C++17 and C++20: from C++20 on,
// u8string() gives std::u8string and fs::u8path is deprecated.
#pragma once

#include <filesystem>
#include <string>

inline std::string utf8Of(const std::filesystem::path &path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

// With / between folders on every system.
inline std::string genericUtf8Of(const std::filesystem::path &path) {
  const auto text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

inline std::filesystem::path pathOfUtf8(const std::string &text) {
#if defined(__cpp_lib_char8_t)
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
  return std::filesystem::u8path(text);
#endif
}
