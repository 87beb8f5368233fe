// What the reports of one probe are collected into: a column per group of
// identical reports (or per report), each with its members or only their
// counts; each row's distinct answers, kept once however many reports give
// them; and the platforms the reports come from.
#pragma once

#include "about.h"
#include "report.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// One report in a column.
struct Member {
  std::string path;                    // as named or found, printable
  std::string label;                   // from its about file, else its file name; printable
  std::string exitStatus;              // the probe's, from the about file; empty when not known
  std::shared_ptr<const About> about;  // shared by a machine's reports; null when it has none
};

// Each row's distinct answers, kept once however many reports give them; a
// report's answers are indexes into them.
struct AnswerTable {
  struct Known {
    std::deque<Answer> answers;  // a deque: the keys below point into its lines
    std::unordered_map<std::string_view, std::uint32_t> present;
    std::unordered_map<std::string_view, std::uint32_t> cutOff;
    std::uint32_t missing = noAnswerYet;
  };
  static constexpr std::uint32_t noAnswerYet = ~std::uint32_t{0};
  std::vector<Known> rows;
};

AnswerTable answerTable(std::size_t rows);

// A report's answers, one per row, as indexes into the table (which learns the new ones).
std::vector<std::uint32_t> intern(AnswerTable &table, std::vector<Answer> answers);

// The platforms reports come from: the system and its version, the
// architecture and the build of the probes, each "unknown" where no about file
// says; many reports share one.
struct PlatformTable {
  std::vector<std::array<std::string, 3>> names;
  std::unordered_map<std::string, std::uint32_t> index;
};

// The platform of a report with this about file (null: none), added where new.
std::uint32_t platformOf(PlatformTable &table, const About *about);

// What the grouping records of each report for --since (see Column::sources):
// its machine and its platform, named as the earlier result can name them.
struct Source {
  std::string computer;  // empty: no machine (no about file, or one without the computer)
  std::string build;
  std::uint32_t platform = 0;
};
struct Sources {
  bool systemFacts = true;             // false: platforms named from formatOneFacts
  PlatformTable *platforms = nullptr;  // shared with the earlier result
  std::vector<Source> sources;
};

// The source of the reports with this about file (null: none), added.
std::uint32_t addSource(Sources &sources, const About *about);

struct Column {
  std::string head;                  // "A", "B"... "Z", "AA"...
  std::size_t reports = 0;           // its members
  std::vector<Member> members;       // listed only where an output shows them (see startGrouping)
  bool cutShort = false;             // its report lacks rows: such a report has a column of its own
  bool unwritten = false;            // cut short before its first line: its file holds nothing
  std::vector<std::uint32_t> cells;  // per row: the index of its answer among the row's
  // How many of its members come from each platform (an index into the
  // comparison's), by platform; and their ANSI code pages ("" where not
  // recorded), each once, in order: counted as the reports come, so that
  // neither needs the members.
  std::vector<std::pair<std::uint32_t, std::size_t>> platformCounts;
  std::vector<std::string> codePages;
  // With --since, each member's machine and platform as the earlier result
  // names them (an index into the grouping's Sources), in the order they came.
  std::vector<std::uint32_t> sources;
};

// One more member of the column, from this platform and with this ANSI code page.
void countReport(Column &column, std::uint32_t platform, const std::string &codePage);
