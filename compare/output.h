// The comparisons as text tables for the terminal, as one HTML page and as JSON.
#pragma once

#include "comparison.h"
#include "since.h"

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

// A self-contained page: no scripts, nothing loaded from elsewhere. What
// changed since the earlier result where there is one (null: none), a
// summary of every probe's groups and the files skipped, then each probe's table.
void writeHtmlPage(std::ostream &out, const std::vector<Comparison> &comparisons,
                   const std::vector<std::string> &skipped, const Since *since = nullptr);

// Words of `text` on lines of at most `width` characters (a longer word on
// a line of its own), each after `indent` spaces.
void writeWrapped(std::ostream &out, const std::string &text, std::size_t indent,
                  std::size_t width);

// Text made safe for HTML, in elements and in attributes.
std::string htmlEscaped(const std::string &text);

// A JSON string of printable text: only quotes and backslashes escaped.
std::string jsonString(const std::string &text);

// A JSON list: each item written by write(item), `separator` between them.
template <typename Items, typename Write>
void writeJsonList(std::ostream &out, const Items &items, const char *separator, Write write) {
  out << '[';
  bool first = true;
  for (const auto &item : items) {
    out << (first ? "" : separator);
    first = false;
    write(item);
  }
  out << ']';
}

// Every probe's columns with their members and the facts of their about files,
// each row's distinct answers, the columns' cells as indexes into them, and
// each row's answers as the view by case groups them (docs/compare.md).
// With an earlier result, also "since": every change, in full.
void writeJson(std::ostream &out, const std::vector<Comparison> &comparisons,
               const std::vector<std::string> &skipped, const Since *since = nullptr);
