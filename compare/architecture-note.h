// One machine's builds side by side: on 64-bit Windows the x86 programs run
// through WoW64, on ARM64 the x86 and x64 ones emulated, and a kit collects
// each architecture a machine runs into one folder. Where they differ, the
// comparison says so for that machine.
#pragma once

#include "comparison.h"

#include <string>
#include <vector>

// For each machine (its computer name, in one collection: the folder its
// reports were collected into) whose reports of this probe come from builds
// of several architectures that differ, one sentence per differing build:
// "on LAB7, x86 (WoW64) differs from AMD64 at [1,1,2], [1,2,2]." Each is set
// against the machine's native build (else its first), in column order. It
// reads the columns' members, so it says nothing where they are not listed
// (a fleet's comparison by case, see startGrouping).
std::vector<std::string> architectureNotes(const Comparison &comparison);
