/*
 * Writes comparisons as plain text in one of two layouts, picked per comparison by its view. The
 * table layout gives one column per comparison column, plus an arguments column for varnek1, and
 * splits the columns into blocks that fit the width, each block repeating the row labels. The
 * by-case layout gives each row once, with its distinct answers and how many reports give each.
 * Both open with a title line, and both end with the same notes. crowdingOf measures the table
 * with the same width helpers. Every line is written through writeLine, which strips trailing
 * spaces.
 */
#include "output.h"

#include "architecture-note.h"
#include "code-page-note.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

constexpr const char *gap = "  ";
constexpr std::size_t gapWidth = 2;
// The row mark is counted into the label width of each block, together with the key.
constexpr std::size_t markWidth = 2;  // "* " or "  "

std::string padded(const std::string &text, std::size_t width) {
  // The min keeps the subtraction from wrapping: "abc" at width 5 becomes "abc  ", while "abcdef"
  // at width 5 comes back unchanged.
  return text + std::string(width - std::min(width, text.size()), ' ');
}

void writeLine(std::ostream &out, std::string line) {
  // On an all-space line, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
  // is erased and an empty line is written.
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
                         (column.cutShort ? std::string(" (") + cutNote(column) + ")" : ""));
      // Only a column's first member line shows its head. A column with no members prints nothing.
      head.clear();
    }
  }
}

// The columns of one block: as many as fit in `width` after the row labels,
// at least one. The last, index `columns` of the widths, is varnek1's arguments.
std::vector<std::vector<std::size_t>> blocks(const std::vector<std::size_t> &widths,
                                             std::size_t labelWidth, std::size_t width) {
  // Starting with one empty block, and testing for emptiness before breaking, gives each block at
  // least one column, even a column wider than width. With widths {10,10,10}, labelWidth 8 and
  // width 40, used goes 20, then 32, then 44 > 40, so the blocks are {0,1} and {2}.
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

std::size_t keyWidthOf(const Comparison &comparison) {
  // The key column is at least as wide as the row noun that heads it.
  std::size_t keyWidth = std::string(rowNoun(comparison.kind, 1)).size();
  for (const Row &row : comparison.rows) {
    keyWidth = std::max(keyWidth, row.label.key.size());
  }
  return keyWidth;
}

// One head and width per column, then the arguments'.
void columnWidths(const Comparison &comparison, std::vector<std::string> &heads,
                  std::vector<std::size_t> &widths) {
  // The arguments column goes at index columns.size(), which is the index the cell lambda in
  // writeTextTable maps to the row's note.
  const bool hasNotes = comparison.kind == ReportKind::varnek1;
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
}

// The summary under a table, and what it says of the code pages and of
// each machine's architectures.
void writeNotes(std::ostream &out, const Comparison &comparison) {
  out << summary(comparison) << '\n';
  const std::string note = codePageNote(comparison);
  if (!note.empty()) {
    out << note << '\n';
  }
  for (const std::string &line : architectureNotes(comparison)) {
    out << line << '\n';
  }
}

void writeTextTable(std::ostream &out, const Comparison &comparison, std::size_t width) {
  const ReportKind kind = comparison.kind;
  const bool hasNotes = kind == ReportKind::varnek1;
  out << title(comparison) << "; * marks a " << rowNoun(kind, 1) << " that differs\n"
      << (hasNotes ? "each cell: ret LastError lcsSize, or SEH\n" : "");
  writeLegend(out, comparison);

  const std::size_t keyWidth = keyWidthOf(comparison);
  std::vector<std::string> heads;
  std::vector<std::size_t> widths;
  columnWidths(comparison, heads, widths);
  const auto cell = [&comparison](std::size_t r, std::size_t c) {
    return c < comparison.columns.size() ? cellText(answerAt(comparison, r, c))
                                         : comparison.rows[r].label.note;
  };
  // A blank line goes between blocks, and each block repeats the heading and every row label.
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
  writeNotes(out, comparison);
}

// Each row once: where every report agrees, one line with its answer; else
// the row's key, then each answer with how many reports give it and on which
// platforms, the most common first.
void writeTextByCase(std::ostream &out, const Comparison &comparison, std::size_t width) {
  const ReportKind kind = comparison.kind;
  const bool hasNotes = kind == ReportKind::varnek1;
  out << viewTitle(comparison) << "; * marks a " << rowNoun(kind, 1) << " that differs\n"
      << "each answer: how many reports give it, "
      << (hasNotes ? "ret LastError lcsSize or SEH, " : "its values, ")
      << "and, but for the most common, their systems, architectures and builds\n";
  std::vector<std::vector<AnswerGroup>> groups;
  // Widths start at the lengths of the header words, so countWidth - 7 below cannot underflow,
  // since "reports" is 7 characters.
  std::size_t countWidth = std::string("reports").size();
  std::size_t answerWidth = std::string("answer").size();
  for (std::size_t r = 0; r < comparison.rows.size(); ++r) {
    groups.push_back(answerGroups(comparison, r));
    for (const AnswerGroup &group : groups.back()) {
      countWidth = std::max(countWidth, std::to_string(group.reports).size());
      answerWidth = std::max(answerWidth, groupText(group).size());
    }
  }
  const std::size_t keyWidth = keyWidthOf(comparison);
  // This is the column where an answer's text starts. With key 6 and count 7, it is 2 + 6 + 2 + 7
  // + 2 = 19, and each count is right-aligned to end gapWidth before it.
  const std::size_t answerAt = markWidth + keyWidth + gapWidth + countWidth + gapWidth;
  writeLine(out, "  " + padded(rowNoun(kind, 1), keyWidth) + gap +
                     std::string(countWidth - 7, ' ') + "reports" + gap +
                     (hasNotes ? padded("answer", answerWidth) + gap + "arguments" : "answer"));
  for (std::size_t r = 0; r < comparison.rows.size(); ++r) {
    const Row &row = comparison.rows[r];
    const std::string note = hasNotes ? gap + row.label.note : "";
    // A row that agrees gets one unmarked line. Its answer is padded only when an arguments column
    // follows it.
    if (!row.differs && groups[r].size() == 1) {
      const AnswerGroup &group = groups[r].front();
      const std::string count = std::to_string(group.reports);
      std::string line = "  " + padded(row.label.key, keyWidth) + gap;
      line.append(countWidth - count.size(), ' ').append(count).append(gap);
      line += padded(groupText(group), hasNotes ? answerWidth : 0);
      writeLine(out, line + note);
      continue;
    }
    // For a differing row, the marked key line carries the arguments alone, shifted past blank
    // count and answer fields so they sit under their heading. The answer groups follow on lines
    // of their own.
    writeLine(out, "* " + padded(row.label.key, keyWidth) +
                       (hasNotes ? gap + std::string(countWidth, ' ') + gap +
                                       std::string(answerWidth, ' ') + note
                                 : ""));
    for (std::size_t g = 0; g < groups[r].size(); ++g) {
      const AnswerGroup &group = groups[r][g];
      const std::string count = std::to_string(group.reports);
      writeLine(out, std::string(answerAt - gapWidth - count.size(), ' ') + count + gap +
                         groupText(group));
      if (g > 0) {  // the most common answer's are nearly all platforms: no news
        writeWrapped(out, platformsText(platformsOf(comparison, group)), answerAt + 2, width);
      }
    }
  }
  writeNotes(out, comparison);
}

}  // namespace

// Words of `text` on lines of at most `width` characters (a longer word on
// a line of its own), each after `indent` spaces.
void writeWrapped(std::ostream &out, const std::string &text, std::size_t indent,
                  std::size_t width) {
  // Room is never below 20, so with width 30 and indent 19 the room is 20 and lines run past
  // width.
  const std::size_t room = width > indent + 20 ? width - indent : 20;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.size();
    if (end - at > room) {
      // The search allows a space exactly at at + room, which gives a line of exactly room
      // characters. If no space follows at within that reach, the next space after it ends the
      // line, so a long word stands alone; with no space left, the rest of the text goes on one
      // line.
      const std::size_t space = text.rfind(' ', at + room);
      end = space != std::string::npos && space > at ? space : text.find(' ', at + room);
      end = end == std::string::npos ? text.size() : end;
    }
    writeLine(out, std::string(indent, ' ') + text.substr(at, end - at));
    // Stepping past end skips the space the line broke at.
    at = end < text.size() ? end + 1 : end;
  }
}

Crowding crowdingOf(const Comparison &comparison, std::size_t width) {
  // A count of reports above the limit decides the crowding before any widths are measured.
  if (comparison.reports > columnViewReports) {
    return Crowding::reports;
  }
  std::vector<std::string> heads;
  std::vector<std::size_t> widths;
  columnWidths(comparison, heads, widths);
  const std::size_t blockCount = blocks(widths, markWidth + keyWidthOf(comparison), width).size();
  return blockCount > columnViewBlocks ? Crowding::width : Crowding::none;
}

void writeTextTables(std::ostream &out, const std::vector<Comparison> &comparisons,
                     std::size_t width) {
  for (std::size_t c = 0; c < comparisons.size(); ++c) {
    if (c > 0) {
      out << '\n';
    }
    // Only View::cases picks the by-case layout; every other view gets the table.
    if (comparisons[c].view == View::cases) {
      writeTextByCase(out, comparisons[c], width);
    } else {
      writeTextTable(out, comparisons[c], width);
    }
  }
}
