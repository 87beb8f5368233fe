// Reports of one probe set side by side: one column per group of identical
// reports (or per report), one row per case or line, and which rows differ;
// and the same reports by case: each row's distinct answers, how many reports
// gave each and on which platforms.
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

struct Column {
  std::string head;                  // "A", "B"... "Z", "AA"...
  std::size_t reports = 0;           // its members
  std::vector<Member> members;       // listed only where an output shows them (the fleet decides)
  bool cutShort = false;             // its report lacks rows: such a report has a column of its own
  std::vector<std::uint32_t> cells;  // per row: the index of its answer among the row's
  // How many of its members come from each platform (an index into the
  // comparison's), by platform; and their ANSI code pages ("" where not
  // recorded), each once, in order: counted as the reports come, so that
  // neither needs the members.
  std::vector<std::pair<std::uint32_t, std::size_t>> platformCounts;
  std::vector<std::string> codePages;
  // With --since, each member's machine and platform as the earlier result
  // names them (an index into the fleet's Sources), in the order they came.
  std::vector<std::uint32_t> sources;
};

// One more member of the column, from this platform and with this ANSI code page.
void countReport(Column &column, std::uint32_t platform, const std::string &codePage);

struct Row {
  RowLabel label;
  std::vector<Answer> answers;  // the distinct answers the columns give
  std::uint32_t usual = 0;      // the answer most reports give: the first of equally common ones
  bool differs = false;         // the answers are not all present and equal
};

// How a comparison is shown: a column per group of identical reports, or
// each row's distinct answers. `viewChosen`: varnek-compare chose it, as the
// columns would not fit.
enum class View { columns, cases };

struct Comparison {
  ReportKind kind;
  View view = View::columns;
  bool viewChosen = false;
  std::size_t reports = 0;
  std::vector<Column> columns;
  std::vector<Row> rows;
  std::size_t differing = 0;
  std::size_t incomplete = 0;  // rows some report lacks
  // The platforms the members come from: Windows version, architecture and
  // build, each "unknown" where no about file says.
  std::vector<std::array<std::string, 3>> platforms;
};

// Shown by case, the title says so, and why where it was chosen: "varnek1: 45
// cases, 10000 reports in 1130 columns, shown by case (the columns would not
// fit; --by-column shows them)".
std::string viewTitle(const Comparison &comparison);

// "A" for the first column, "Z" for the 26th, then "AA", "AB"...
std::string columnHead(std::size_t index);

// Column heads are set here; the rows take the table's answers.
Comparison compareColumns(ReportKind kind, std::vector<Column> columns, AnswerTable answers,
                          std::vector<std::array<std::string, 3>> platforms);

// What column c answers in row r; and whether it is not the answer most reports give.
const Answer &answerAt(const Comparison &comparison, std::size_t r, std::size_t c);
bool isOdd(const Comparison &comparison, std::size_t r, std::size_t c);

// "case"/"cases" for varnek1, "line"/"lines" for varnek2.
const char *rowNoun(ReportKind kind, std::size_t count);

// "40 cases agree, 5 differ, 3 of them missing from a report."
std::string summary(const Comparison &comparison);

// "varnek1: 45 cases, 6 reports in 4 columns"
std::string title(const Comparison &comparison);

// "(exit status 3221225477)" where the about file gives one other than 0, else empty.
std::string exitNote(const Member &member);

// A member as the lists of members show it: its label and its exit note.
std::string memberText(const Member &member);

// What a cell shows; and the report's whole line, or why there is none.
std::string cellText(const Answer &answer);
std::string cellDetail(const Answer &answer, ReportKind kind);

// The view by case: one of a row's distinct answers, with every report that
// stops before or inside the row counted together as giving no answer.
struct AnswerGroup {
  const Answer *answer = nullptr;  // null: no answer
  std::size_t reports = 0;
  std::vector<std::size_t> columns;  // the columns that give it, in column order
};

// A row's answers, the most common first (equally common ones in column order).
std::vector<AnswerGroup> answerGroups(const Comparison &comparison, std::size_t r);

// How many of a group's reports come from each system and version (as the
// labels give them), architecture and build of the probes, the most first;
// reports without an about file, or whose about file does not say, count as
// "unknown".
struct Tally {
  std::string name;
  std::size_t reports = 0;
};
struct Platforms {
  std::vector<Tally> versions;
  std::vector<Tally> architectures;
  std::vector<Tally> builds;
};

Platforms platformsOf(const Comparison &comparison, const AnswerGroup &group);

// "no answer" or the cell the answer shows.
std::string groupText(const AnswerGroup &group);

// "on 5.1.2600 300, 10.0.19045.1 290, 6.1.7601 12 and 47 more; AMD64 7000,
// x86 600; x86_64-mingw-gcc 2300": the most common few of each.
std::string platformsText(const Platforms &platforms);
