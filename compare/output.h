// The comparisons as text tables for the terminal, as one HTML page and as JSON.
#pragma once

#include "comparison.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

// Why the column view would not serve a comparison at this width, when no
// option chooses its view: too many reports to list or too many blocks;
// Crowding::none when it fits.
Crowding crowdingOf(const Comparison &comparison, std::size_t width);

// One table per probe, in its view. Columns that do not fit in `width` characters wrap
// into blocks, each repeating the row labels.
void writeTextTables(std::ostream &out, const std::vector<Comparison> &comparisons,
                     std::size_t width);

// A self-contained page: no scripts, nothing loaded from elsewhere. A summary
// of every probe's groups and the files skipped, then each probe's table.
void writeHtmlPage(std::ostream &out, const std::vector<Comparison> &comparisons,
                   const std::vector<std::string> &skipped);

// Every probe's columns with their members and the facts of their about files,
// each row's distinct answers, the columns' cells as indexes into them, and
// each row's answers as the view by case groups them (docs/compare.md).
void writeJson(std::ostream &out, const std::vector<Comparison> &comparisons,
               const std::vector<std::string> &skipped);
