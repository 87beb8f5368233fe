// The comparisons as text tables for the terminal and as one HTML page.
#pragma once

#include "comparison.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

// One table per probe. Columns that do not fit in `width` characters wrap
// into blocks, each repeating the row labels.
void writeTextTables(std::ostream &out, const std::vector<Comparison> &comparisons,
                     std::size_t width);

// A self-contained page: no scripts, nothing loaded from elsewhere. A summary
// of every probe's groups and the files skipped, then each probe's table.
void writeHtmlPage(std::ostream &out, const std::vector<Comparison> &comparisons,
                   const std::vector<std::string> &skipped);
