// What changed since an earlier collection (--since): per machine in both,
// the rows whose answer changed; the machines gone and new, and those whose
// system changed; per platform in both, the answers that appeared and
// disappeared; the platforms gone and new.
#pragma once

#include "about.h"
#include "collection.h"
#include "comparison.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The reports given now as a collection, from their comparisons and sources.
Collection collectionOf(const std::vector<Comparison> &comparisons, const Sources &sources);

// Machines whose answer in one row changed the same way.
struct Transition {
  std::size_t row = 0;
  std::uint32_t before = 0;             // an index into the earlier collection's answers of the row
  std::uint32_t now = 0;                // an index into the answers of the row now
  std::vector<std::uint32_t> machines;  // indexes into now.machines, in name order
};

// Reports on the platforms in both that give, in one row, an answer that
// the other collection's reports on those platforms do not give.
struct PlatformAnswer {
  std::size_t row = 0;
  bool appeared = true;      // given now, not before; else given before, not now
  std::uint32_t answer = 0;  // an index into that collection's answers of the row
  std::size_t reports = 0;
  std::vector<std::pair<std::uint32_t, std::size_t>> platforms;  // the most reports first
};

struct ProbeChanges {
  std::vector<Transition> transitions;          // by row, then the most machines first
  std::vector<PlatformAnswer> platformAnswers;  // by row, appeared first, the most reports first
  std::vector<std::uint32_t> reportGone;  // machines in both with this probe's report before only
  std::vector<std::uint32_t> reportNew;   // ... and now only; indexes into now.machines
  std::size_t machinesChanged = 0;        // machines in both whose answers changed
  std::size_t rowsChanged = 0;            // rows with a transition or a platform's answer
};

struct MachinePair {
  std::uint32_t before = 0;
  std::uint32_t now = 0;
};

struct PlatformReports {
  std::uint32_t platform = 0;
  std::size_t reports = 0;
};

struct Since {
  std::string baseline;  // its path as given, printable
  const Collection *before = nullptr;
  const Collection *now = nullptr;
  const PlatformTable *platforms = nullptr;
  std::array<ProbeChanges, kindCount> probes;
  std::vector<MachinePair> both;             // in name order
  std::vector<std::uint32_t> gone;           // indexes into before->machines, in name order
  std::vector<std::uint32_t> fresh;          // indexes into now->machines, in name order
  std::vector<MachinePair> updated;          // in both, on another platform now
  std::vector<MachinePair> changedMachines;  // in both, updated or with answers or reports changed
  std::size_t machinesChanged = 0;  // in both, with answers or reports changed (all probes)
  std::vector<PlatformReports> platformsGone;  // the most reports first
  std::vector<PlatformReports> platformsNew;
  // Per row of each probe, what each collection's answer is as the other can
  // tell it: equal ids, the same answer (see compareSince).
  std::array<std::vector<std::vector<std::uint32_t>>, kindCount> beforeIds;
  std::array<std::vector<std::vector<std::uint32_t>>, kindCount> nowIds;

  bool changed() const;
};

Since compareSince(const std::string &baseline, const Collection &before, const Collection &now,
                   const PlatformTable &platforms);

// "PC00012 x86_64-mingw-gcc": a machine as the lists name it.
std::string machineName(const CollectedMachine &machine);
// "Windows 10 Pro 22H2 10.0.19045.3803 AMD64 x86_64-mingw-gcc".
std::string platformName(const PlatformTable &platforms, std::uint32_t platform);

// The changes as text, first in the output: counts, and the most common few
// by name with "and N more", so that a fleet's stay readable.
void writeSinceText(std::ostream &out, const Since &since, std::size_t width);
// The same as a section of the page, every machine and platform listed, folded.
void writeSinceHtml(std::ostream &out, const Since &since);
// The "since" object of the JSON: every change in full.
void writeSinceJson(std::ostream &out, const Since &since);
