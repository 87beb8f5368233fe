// A collection of reports as --since compares it with another: what each
// machine and each platform answered, each row's distinct answers kept once.
// One is read back from an earlier result's JSON (baseline.cc), the other
// made from the reports given now (since.cc).
#pragma once

#include "about.h"
#include "report.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One of a row's distinct answers, as both collections can tell it: a report
// that stops before or inside the row gives none, wherever it stops.
struct CollectedAnswer {
  bool present = false;
  std::string line;  // present: the report's whole line, printable (\xHH)
  std::string cell;  // present: as the table shows it
};

struct CollectedColumn {
  std::vector<std::uint32_t> cells;  // per row: the index of its answer among the row's
  // How many of its reports come from each platform (an index into the
  // collection's platforms), by platform.
  std::vector<std::pair<std::uint32_t, std::size_t>> platformCounts;
};

struct CollectedProbe {
  bool given = false;
  std::size_t reports = 0;
  std::vector<std::vector<CollectedAnswer>> answers;  // per row, its distinct answers
  std::vector<CollectedColumn> columns;
};

// A machine is its computer's name with the build of the probes it ran: the
// same machine in another collection may run another version of its system.
constexpr std::uint32_t noColumn = ~std::uint32_t{0};
struct CollectedMachine {
  std::string computer;  // printable, never empty
  std::string build;     // printable; empty where the about file does not say
  std::uint32_t platform = 0;
  // Per probe, the column of its report (the first, in column order, where it
  // gave more than one); noColumn where it gave none.
  std::array<std::uint32_t, kindCount> column{noColumn, noColumn, noColumn};
};

// Platforms are named as the view by case names them: the system and its
// version, the architecture and the build (platformOf). The two collections
// share one PlatformTable, so that a platform has one index in both.
struct Collection {
  std::string format;  // the earlier result's: "varnek-compare 1"
  std::size_t reports = 0;
  std::array<CollectedProbe, kindCount> probes;
  std::vector<CollectedMachine> machines;
};

// The machine's key among a collection's: its computer and build.
std::string machineKey(const std::string &computer, const std::string &build);

// The facts of an about file that a result of format 1 kept of it: a
// platform is named from those alone when the earlier result is of format 1,
// in both collections alike.
About formatOneFacts(const About &about);
