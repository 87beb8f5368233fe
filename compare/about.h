// The about file that collect.cmd writes beside a machine's reports: the
// computer, its Windows version and architecture, and the build of the probes;
// since varnek-facts, also what the system is, whatever `ver` presents.
#pragma once

#include "report.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

struct About {
  // Each printable, empty where the file does not say.
  std::string computer;
  std::string windowsVersion;                     // "10.0.19045.3803", as `ver` gives it
  std::string architecture;                       // "AMD64"
  std::string build;                              // "x86_64-mingw-gcc"
  std::array<std::string, kindCount> exitStatus;  // per probe, as written: "0"
  // varnek-facts' lines.
  std::string system;               // "Windows", "Wine", another system's own name
  std::string systemName;           // "Windows 10 Pro": the registry's ProductName
  std::string systemVersion;        // "10.0.22631", what the system is
  std::string edition;              // "Professional": the registry's EditionID
  std::string displayVersion;       // "23H2"
  std::string updateRevision;       // "4460"
  std::string wineVersion;          // "8.0"
  std::string ansiCodePage;         // "1252"
  std::string oemCodePage;          // "437"
  std::string nativeArchitecture;   // "ARM64"
  std::string processArchitecture;  // "AMD64": what the programs ran as
  std::string collected;            // "Tue 12/12/2023 12:37:00.00": the machine's own date and time
};

// About files longer than this are not about files (they hold a few lines).
constexpr std::size_t aboutSizeLimit = 1 << 16;

// False when the text names none of the computer, the Windows version, the
// architecture, the probes and what the system is: then it is no about file.
bool readAbout(std::string_view bytes, About &about);

// What the about file says the machine is, leaving out what is not known:
// "10.0.19045.3803 AMD64 x86_64-mingw-gcc LAB7" from an about file without
// varnek-facts' lines; with them, for example "Windows 11 Pro 23H2
// 10.0.22631.4460 ARM64 (x64 emulated) x86_64-mingw-gcc ANSI 1252 OEM 437 LAB7"
// or "Wine 8.0 (as Windows 6.1.7601) AMD64 x86_64-mingw-gcc ANSI 1252 OEM 437 VM".
std::string aboutLabel(const About &about);

// The parts of the label that tell the platform: the system and its version
// ("Windows 11 Pro 23H2 10.0.22631.4460", "Wine 8.0 (as Windows 6.1.7601)",
// "10.0.19045.3803" without varnek-facts' lines) and the architecture
// ("ARM64 (x64 emulated)"); empty when not known.
std::string aboutSystem(const About &about);
std::string aboutArchitecture(const About &about);

// The order of columns: Windows first, by version, then each compatible
// system (Wine...) by its own version; about files without varnek-facts'
// lines count as Windows, by the version `ver` gave. Then architecture,
// build, code pages and computer. Each about file's keys are made once, for
// sorting many; they point into the about file, which must outlive them.
struct AboutOrder {
  bool compatible = false;
  std::string system;                        // lower case; compatible systems only
  std::string_view wineVersion;              // compatible systems only
  std::string version;                       // the system's own
  std::array<std::string, 2> architectures;  // lower case: native, process
  std::array<std::string_view, 4> more;      // build, code pages, computer
};
AboutOrder aboutOrder(const About &about);
// Negative, zero or positive, as for strcmp.
int compareOrders(const AboutOrder &a, const AboutOrder &b);

// Windows versions in numeric order, part by part: 5.1 before 6.1 before
// 10.0.19045 before 10.0.22631; a version before its own longer forms
// (10.0 before 10.0.19045). Negative, zero or positive, as for strcmp.
int compareVersions(std::string_view a, std::string_view b);
