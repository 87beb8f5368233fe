// The reports that varnek-compare is given, files and folders mixed: read,
// told apart by probe, paired with the about files that collect.cmd writes
// beside them, grouped where identical and put in the order of the Windows
// versions they come from.
#pragma once

#include "comparison.h"
#include "report.h"
#include "since.h"

#include <array>
#include <string>
#include <vector>

struct Fleet {
  std::array<std::vector<Column>, kindCount> columns;  // per probe, in column order
  std::array<AnswerTable, kindCount> answers;          // per probe: what the columns' cells index
  PlatformTable platforms;                             // what the columns' platform counts index
  // Per probe: whether its columns list their members (see collectFleet).
  std::array<bool, kindCount> membersListed{};
  std::size_t reports = 0;
  std::vector<std::string> skipped;  // files in folders that were not compared, and why
};

// Each input is a file or a folder (taken with its subfolders). A named file
// that cannot be read or is neither a report nor an about file fails the
// whole run: false, and `error` says which and why. `eachApart`: one column
// per report, identical or not. A probe's columns list their members while it
// has at most `memberLimit` reports; past that only their counts are kept, so
// that a fleet's size costs no memory where no output lists its reports.
// `sources`, where given, gets each report's machine and platform (--since).
bool collectFleet(const std::vector<std::string> &inputs, bool eachApart, std::size_t memberLimit,
                  Sources *sources, Fleet &fleet, std::string &error);
