#include "output.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

constexpr const char *gap = "  ";
constexpr std::size_t gapWidth = 2;
constexpr std::size_t markWidth = 2;  // "* " or "  "

std::string padded(const std::string &text, std::size_t width) {
  return text + std::string(width - std::min(width, text.size()), ' ');
}

void writeLine(std::ostream &out, std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  out << line << '\n';
}

// Each column's head, then each of its members on a line of its own.
void writeLegend(std::ostream &out, const Comparison &comparison) {
  std::size_t headWidth = 0;
  for (const Column &column : comparison.columns) {
    headWidth = std::max(headWidth, column.head.size());
  }
  for (const Column &column : comparison.columns) {
    std::string head = column.head;
    for (const Member &member : column.members) {
      writeLine(out, "  " + padded(head, headWidth) + gap + memberText(member) +
                         (column.cutShort ? " (cut short)" : ""));
      head.clear();
    }
  }
}

// The columns of one block: as many as fit in `width` after the row labels,
// at least one. The last, index `columns` of the widths, is varnek1's arguments.
std::vector<std::vector<std::size_t>> blocks(const std::vector<std::size_t> &widths,
                                             std::size_t labelWidth, std::size_t width) {
  std::vector<std::vector<std::size_t>> blocks(1);
  std::size_t used = labelWidth;
  for (std::size_t c = 0; c < widths.size(); ++c) {
    if (!blocks.back().empty() && used + gapWidth + widths[c] > width) {
      blocks.emplace_back();
      used = labelWidth;
    }
    blocks.back().push_back(c);
    used += gapWidth + widths[c];
  }
  return blocks;
}

void writeTextTable(std::ostream &out, const Comparison &comparison, std::size_t width) {
  const ReportKind kind = comparison.kind;
  const bool hasNotes = kind == ReportKind::varnek1;
  out << title(comparison) << "; * marks a " << rowNoun(kind, 1) << " that differs\n"
      << (hasNotes ? "each cell: ret LastError lcsSize, or SEH\n" : "");
  writeLegend(out, comparison);

  std::size_t keyWidth = std::string(rowNoun(kind, 1)).size();
  for (const Row &row : comparison.rows) {
    keyWidth = std::max(keyWidth, row.label.key.size());
  }
  // One width per column, then the arguments'.
  std::vector<std::string> heads;
  std::vector<std::size_t> widths;
  for (std::size_t c = 0; c < comparison.columns.size(); ++c) {
    heads.push_back(comparison.columns[c].head);
    std::size_t columnWidth = heads.back().size();
    for (std::size_t r = 0; r < comparison.rows.size(); ++r) {
      columnWidth = std::max(columnWidth, cellText(answerAt(comparison, r, c)).size());
    }
    widths.push_back(columnWidth);
  }
  if (hasNotes) {
    heads.emplace_back("arguments");
    std::size_t notesWidth = heads.back().size();
    for (const Row &row : comparison.rows) {
      notesWidth = std::max(notesWidth, row.label.note.size());
    }
    widths.push_back(notesWidth);
  }

  const auto cell = [&comparison](std::size_t r, std::size_t c) {
    return c < comparison.columns.size() ? cellText(answerAt(comparison, r, c))
                                         : comparison.rows[r].label.note;
  };
  bool first = true;
  for (const std::vector<std::size_t> &block : blocks(widths, markWidth + keyWidth, width)) {
    if (!first) {
      out << '\n';
    }
    first = false;
    std::string head = "  " + padded(rowNoun(kind, 1), keyWidth);
    for (const std::size_t c : block) {
      head += gap + padded(heads[c], widths[c]);
    }
    writeLine(out, head);
    for (std::size_t r = 0; r < comparison.rows.size(); ++r) {
      const Row &row = comparison.rows[r];
      std::string line = (row.differs ? "* " : "  ") + padded(row.label.key, keyWidth);
      for (const std::size_t c : block) {
        line += gap + padded(cell(r, c), widths[c]);
      }
      writeLine(out, line);
    }
  }
  out << summary(comparison) << '\n';
}

}  // namespace

void writeTextTables(std::ostream &out, const std::vector<Comparison> &comparisons,
                     std::size_t width) {
  for (std::size_t c = 0; c < comparisons.size(); ++c) {
    if (c > 0) {
      out << '\n';
    }
    writeTextTable(out, comparisons[c], width);
  }
}
