// The about file that collect.cmd writes beside a machine's reports: the
// computer, its Windows version and architecture, and the build of the probes.
#pragma once

#include "report.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

struct About {
  // Each printable, empty where the file does not say.
  std::string computer;
  std::string windowsVersion;                     // "10.0.19045.3803"
  std::string architecture;                       // "AMD64"
  std::string build;                              // "x86_64-mingw-gcc"
  std::array<std::string, kindCount> exitStatus;  // per probe, as written: "0"
};

// About files longer than this are not about files (they hold a few lines).
constexpr std::size_t aboutSizeLimit = 1 << 16;

// False when the text names none of the computer, the Windows version, the
// architecture and the probes: then it is no about file.
bool readAbout(std::string_view bytes, About &about);

// "10.0.19045.3803 AMD64 x86_64-mingw-gcc LAB7", leaving out what is not known.
std::string aboutLabel(const About &about);

// Windows versions in numeric order, part by part: 5.1 before 6.1 before
// 10.0.19045 before 10.0.22631; a version before its own longer forms
// (10.0 before 10.0.19045). Negative, zero or positive, as for strcmp.
int compareVersions(std::string_view a, std::string_view b);
