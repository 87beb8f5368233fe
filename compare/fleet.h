// The reports that varnek-compare is given, files and folders mixed: read,
// told apart by probe, paired with the about files that collect.cmd writes
// beside them, and grouped (grouping.h).
#pragma once

#include "grouping.h"

#include <cstddef>
#include <string>
#include <vector>

// Each input is a file or a folder (taken with its subfolders). A named file
// that cannot be read or is neither a report nor an about file fails the
// whole run: false, and `error` says which and why. `eachApart` and
// `memberLimit` are the grouping's (startGrouping), and `sources`, where
// given, gets each report's machine and platform (--since).
bool collectFleet(const std::vector<std::string> &inputs, bool eachApart, std::size_t memberLimit,
                  Sources *sources, Fleet &fleet, std::string &error);
