// Reports of the probes as varnek-compare reads them: the text split into
// lines, checked line by line against what the probe prints there, and turned
// into one answer per row of the comparison.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class ReportKind { varnek1, varnek2, varnek2w };

constexpr std::size_t kindCount = 3;
inline constexpr std::array<ReportKind, kindCount> allKinds = {
    ReportKind::varnek1, ReportKind::varnek2, ReportKind::varnek2w};

const char *kindName(ReportKind kind);

// A report file's lines, without their line ends (LF or CR LF).
struct ReportText {
  // Views into the bytes split, which must outlive them; empty lines at the end dropped.
  std::vector<std::string_view> lines;
  bool lastLineCut = false;  // the file ends inside its last line: the run stopped there
  bool tooLong = false;      // only the first part of a very long file was read
};

// Files longer than this are not reports (the longest is a few kilobytes).
constexpr std::size_t reportSizeLimit = 1 << 20;

ReportText splitLines(std::string_view bytes);

enum class AnswerState { missing, cutOff, present };

// What one report says for one row.
struct Answer {
  AnswerState state = AnswerState::missing;
  std::string line;  // present: the line as written; cutOff: the part of it the file holds
  std::string cell;  // present: its values, compact and printable
};

struct RowLabel {
  std::string key;   // "[1,2,2]" or "lcs1.lcsSignature"
  std::string note;  // varnek1: the case's three labels
};

std::vector<RowLabel> rowLabels(ReportKind kind);

using KindSet = unsigned;  // one bit per ReportKind
KindSet kindBit(ReportKind kind);

// "varnek1", "varnek2 or varnek2w", "varnek1, varnek2 or varnek2w".
std::string kindNames(KindSet kinds);

// What a text is as a report: the kinds of report it fits (more than one only
// when it ends before it shows which probe wrote it) and, for each, its
// answers, one per row; or, when it fits none, where it stops making sense:
// "line 3: not a varnek1 report: expected ..., found ...".
struct Recognition {
  KindSet kinds = 0;
  std::array<std::vector<Answer>, kindCount> answers;
  std::string error;
};

Recognition recognise(const ReportText &text);

// The report lacks rows: its run stopped before the end.
bool isCutShort(const std::vector<Answer> &answers);

// The report has no row at all, not even part of one: its file holds nothing
// (or blank lines), as a run whose every write failed leaves it.
bool isUnwritten(const std::vector<Answer> &answers);
