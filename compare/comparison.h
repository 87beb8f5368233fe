// Reports of one probe set side by side: one column per group of identical
// reports (or per report), one row per case or line, and which rows differ;
// and the same reports by case: each row's distinct answers, how many reports
// gave each and on which platforms.
#pragma once

#include "columns.h"
#include "report.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Row {
  RowLabel label;
  std::vector<Answer> answers;  // the distinct answers the columns give
  std::uint32_t usual = 0;      // the answer most reports give: the first of equally common ones
  bool differs = false;         // the answers are not all present and equal
};

// How a comparison is shown: a column per group of identical reports, or
// each row's distinct answers.
enum class View { columns, cases };

// Why varnek-compare chose the view by case itself, where no option chose a
// view: the column view lists every report, and its table is read a block of
// the width at a time, so it is kept while a person can read it.
enum class Crowding {
  none,     // the columns fit, or an option chose the view
  reports,  // more than columnViewReports reports to list
  width,    // a table of more than columnViewBlocks blocks
};
constexpr std::size_t columnViewReports = 200;
constexpr std::size_t columnViewBlocks = 3;

struct Comparison {
  ReportKind kind;
  View view = View::columns;
  Crowding crowding = Crowding::none;
  std::size_t reports = 0;
  std::vector<Column> columns;
  std::vector<Row> rows;
  std::size_t differing = 0;
  std::size_t incomplete = 0;  // rows some report lacks
  std::size_t notWritten = 0;  // reports not written in full: cut short, empty ones too
  // The platforms the members come from: Windows version, architecture and
  // build, each "unknown" where no about file says.
  std::vector<std::array<std::string, 3>> platforms;
};

// Shown by case, the title says so, and why where it was chosen: "varnek1: 45
// cases, 10000 reports in 1130 columns, shown by case (more than 200 reports
// to list; --by-column lists them)".
std::string viewTitle(const Comparison &comparison);

// Column heads are set here; the rows take the table's answers.
Comparison compareColumns(ReportKind kind, std::vector<Column> columns, AnswerTable answers,
                          std::vector<std::array<std::string, 3>> platforms);

// What column c answers in row r; and whether it is not the answer most reports give.
const Answer &answerAt(const Comparison &comparison, std::size_t r, std::size_t c);
bool isOdd(const Comparison &comparison, std::size_t r, std::size_t c);

// "case"/"cases" for varnek1, "line"/"lines" for varnek2.
const char *rowNoun(ReportKind kind, std::size_t count);

// "40 cases agree, 5 differ, 3 of them missing from a report; 2 reports not
// written in full."
std::string summary(const Comparison &comparison);

// "varnek1: 45 cases, 6 reports in 4 columns"
std::string title(const Comparison &comparison);

// "(exit status 3221225477)" where the about file gives one other than 0, else empty.
std::string exitNote(const Member &member);

// "cut short", or "not written" for a report whose file holds nothing; empty
// for a whole report's column.
const char *cutNote(const Column &column);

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
