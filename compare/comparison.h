// Reports of one probe set side by side: one column per group of identical
// reports (or per report), one row per case or line, and which rows differ.
#pragma once

#include "report.h"

#include <cstddef>
#include <string>
#include <vector>

// One report in a column.
struct Member {
  std::string path;          // as named or found, printable
  std::string label;         // from its about file, else its file name; printable
  std::string exitStatus;    // the probe's, from the about file; empty when not known
  std::string ansiCodePage;  // from the about file; empty when not known
};

struct Column {
  std::string head;  // "A", "B"... "Z", "AA"...
  std::vector<Member> members;
  bool cutShort = false;        // its report lacks rows: such a report has a column of its own
  std::vector<Answer> answers;  // the members' answers, one per row; moved into the rows
};

struct Row {
  RowLabel label;
  std::vector<Answer> answers;  // one per column
  bool differs = false;         // the answers are not all present and equal
  std::vector<bool> odd;        // answers that are not the one most reports give
};

struct Comparison {
  ReportKind kind;
  std::size_t reports = 0;
  std::vector<Column> columns;
  std::vector<Row> rows;
  std::size_t differing = 0;
  std::size_t incomplete = 0;  // rows some report lacks
};

// "A" for the first column, "Z" for the 26th, then "AA", "AB"...
std::string columnHead(std::size_t index);

// Column heads are set here; each column's answers move into the rows.
Comparison compareColumns(ReportKind kind, std::vector<Column> columns);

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
