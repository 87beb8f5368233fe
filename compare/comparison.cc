/*
 * Turns one probe's columns and the answer table they index into a Comparison. Each row gets its
 * distinct answers, its usual answer and whether it differs, and totals count differing rows,
 * incomplete rows and unwritten reports. The other functions only read a finished Comparison to
 * build the texts the outputs show. For the view by case, answerGroups merges a row's columns by
 * answer, and platformsOf tallies a group's platforms from the columns' platformCounts, so neither
 * needs the members.
 */
#include "comparison.h"

#include "printable.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <string_view>
#include <unordered_map>

namespace {

// Answers that are missing or cut off equal nothing, not even each other, so any such cell makes
// its row differ.
bool sameAnswer(const Answer &a, const Answer &b) {
  return a.state == AnswerState::present && b.state == AnswerState::present && a.line == b.line;
}

// "A" for the first column, "Z" for the 26th, then "AA", "AB"...
std::string columnHead(std::size_t index) {
  // Bijective base 26: index 25 gives n=26, so Z; index 26 gives n=27, so A, then n=1, so A again,
  // giving AA.
  std::string head;
  for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26) {
    head.insert(head.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return head;
}

}  // namespace

Comparison compareColumns(ReportKind kind, std::vector<Column> columns, AnswerTable answers,
                          std::vector<std::array<std::string, 3>> platforms) {
  Comparison comparison;
  comparison.kind = kind;
  comparison.platforms = std::move(platforms);
  // Heads follow column position. notWritten adds all reports of a cut-short column, empty ones
  // included.
  for (std::size_t c = 0; c < columns.size(); ++c) {
    columns[c].head = columnHead(c);
    comparison.reports += columns[c].reports;
    comparison.notWritten += columns[c].cutShort ? columns[c].reports : 0;
  }
  const std::vector<RowLabel> labels = rowLabels(kind);
  for (std::size_t r = 0; r < labels.size(); ++r) {
    Row row;
    row.label = labels[r];
    // The row's answers are moved out of the table and the table's row is cleared, so the table
    // passed in is used up.
    std::deque<Answer> &given = answers.rows[r].answers;
    row.answers.assign(std::make_move_iterator(given.begin()),
                       std::make_move_iterator(given.end()));
    given.clear();
    // The answer most reports give; of equally common ones, the first column's.
    std::vector<std::size_t> counts(row.answers.size());
    for (const Column &column : columns) {
      if (row.answers[column.cells[r]].state == AnswerState::present) {
        counts[column.cells[r]] += column.reports;
      }
    }
    std::size_t usualCount = 0;
    bool complete = true;
    for (const Column &column : columns) {
      const std::uint32_t cell = column.cells[r];
      // Strict > keeps the first column's answer on a tie. Example: A has 2 reports with answer 1,
      // B has 2 with answer 0, so usual is 1. If no column answers, usual stays 0.
      if (counts[cell] > usualCount) {
        row.usual = cell;
        usualCount = counts[cell];
      }
      complete = complete && row.answers[cell].state == AnswerState::present;
    }
    // If the usual answer is not present, no column matches it, so the row differs.
    for (const Column &column : columns) {
      row.differs =
          row.differs || !sameAnswer(row.answers[column.cells[r]], row.answers[row.usual]);
    }
    comparison.differing += row.differs ? 1 : 0;
    comparison.incomplete += complete ? 0 : 1;
    comparison.rows.push_back(std::move(row));
  }
  comparison.columns = std::move(columns);
  return comparison;
}

const Answer &answerAt(const Comparison &comparison, std::size_t r, std::size_t c) {
  const Row &row = comparison.rows[r];
  return row.answers[comparison.columns[c].cells[r]];
}

// A missing or cut-off cell is always odd, even where every column lacks the row.
bool isOdd(const Comparison &comparison, std::size_t r, std::size_t c) {
  const Row &row = comparison.rows[r];
  return !sameAnswer(answerAt(comparison, r, c), row.answers[row.usual]);
}

const char *rowNoun(ReportKind kind, std::size_t count) {
  if (kind == ReportKind::varnek1) {
    return count == 1 ? "case" : "cases";
  }
  return count == 1 ? "line" : "lines";
}

std::string summary(const Comparison &comparison) {
  // An incomplete row always differs, since its missing cell matches nothing, so "of them" counts
  // within the differing rows.
  const std::size_t agreeing = comparison.rows.size() - comparison.differing;
  std::string text = std::to_string(agreeing) + " " + rowNoun(comparison.kind, agreeing) +
                     (agreeing == 1 ? " agrees, " : " agree, ") +
                     std::to_string(comparison.differing) +
                     (comparison.differing == 1 ? " differs" : " differ");
  if (comparison.incomplete > 0) {
    text += ", " + std::to_string(comparison.incomplete) + " of them missing from a report";
  }
  if (comparison.notWritten > 0) {
    text += "; " + std::to_string(comparison.notWritten) +
            (comparison.notWritten == 1 ? " report" : " reports") + " not written in full";
  }
  return text + ".";
}

std::string title(const Comparison &comparison) {
  const std::size_t rowCount = comparison.rows.size();
  const std::size_t columnCount = comparison.columns.size();
  return std::string(kindName(comparison.kind)) + ": " + std::to_string(rowCount) + " " +
         rowNoun(comparison.kind, rowCount) + ", " + std::to_string(comparison.reports) +
         (comparison.reports == 1 ? " report" : " reports") + " in " + std::to_string(columnCount) +
         (columnCount == 1 ? " column" : " columns");
}

const char *cutNote(const Column &column) {
  if (!column.cutShort) {
    return "";
  }
  return column.unwritten ? "not written" : "cut short";
}

std::string exitNote(const Member &member) {
  // The status is compared as text, so only an empty status or exactly "0" gives no note.
  if (member.exitStatus.empty() || member.exitStatus == "0") {
    return "";
  }
  return "(exit status " + member.exitStatus + ")";
}

std::string memberText(const Member &member) {
  const std::string note = exitNote(member);
  return note.empty() ? member.label : member.label + " " + note;
}

std::string cellText(const Answer &answer) {
  return answer.state == AnswerState::present ? answer.cell : "missing";
}

std::string cellDetail(const Answer &answer, ReportKind kind) {
  const char *place = kind == ReportKind::varnek1 ? "case" : "line";
  switch (answer.state) {
    case AnswerState::present:
      return printable(answer.line);
    case AnswerState::cutOff:
      return std::string("missing: the report is cut off inside this ") + place + ": \"" +
             printable(answer.line) + "\"";
    case AnswerState::missing:
      break;
  }
  // Reached only for AnswerState::missing, which leaves the switch by break.
  return std::string("missing: the report ends before this ") + place;
}

std::vector<AnswerGroup> answerGroups(const Comparison &comparison, std::size_t r) {
  const Row &row = comparison.rows[r];
  // Index of each answer's group; every answer that is not present shares one.
  std::vector<std::size_t> groupOf(row.answers.size(), comparison.columns.size());
  std::vector<AnswerGroup> groups;
  std::size_t noAnswer = comparison.columns.size();
  for (std::size_t c = 0; c < comparison.columns.size(); ++c) {
    const Column &column = comparison.columns[c];
    const std::uint32_t cell = column.cells[r];
    const Answer &answer = row.answers[cell];
    // Every answer that is not present, missing or cut off, shares the one noAnswer group.
    std::size_t &group = answer.state == AnswerState::present ? groupOf[cell] : noAnswer;
    if (group == comparison.columns.size()) {
      group = groups.size();
      groups.emplace_back();
      // The answer points into comparison.rows, so it is valid only while that comparison is alive
      // and unchanged.
      groups.back().answer = answer.state == AnswerState::present ? &answer : nullptr;
    }
    groups[group].reports += column.reports;
    groups[group].columns.push_back(c);
  }
  // stable_sort keeps column order on ties. Example: A with 2 reports and answer 0, B with 1
  // missing, C with 4 and answer 1, D with 1 cut off give answer 1 (4), answer 0 (2), then no
  // answer (B, D: 2).
  std::stable_sort(groups.begin(), groups.end(), [](const AnswerGroup &a, const AnswerGroup &b) {
    return a.reports > b.reports;
  });
  return groups;
}

namespace {

// Tallies by name, with where each name's tally is.
struct Counter {
  std::vector<Tally> tallies;
  // Keys view the caller's names, which here are comparison.platforms' strings, never the copies
  // in tallies, whose growth would move them.
  std::unordered_map<std::string_view, std::size_t> at;

  void count(std::string_view name, std::size_t reports) {
    const auto known = at.emplace(name, tallies.size());
    if (known.second) {
      tallies.push_back({std::string(name), 0});
    }
    tallies[known.first->second].reports += reports;
  }
};

// The most first; equally many in the order of their names (Windows versions as numbers).
void mostFirst(std::vector<Tally> &tallies, bool versions) {
  std::sort(tallies.begin(), tallies.end(), [versions](const Tally &a, const Tally &b) {
    if (a.reports != b.reports) {
      return a.reports > b.reports;
    }
    // Versions tie on counts only when compareVersions returns 0; then, as for other kinds, the
    // names decide.
    const int order = versions ? compareVersions(a.name, b.name) : 0;
    return order != 0 ? order < 0 : a.name < b.name;
  });
}

}  // namespace

Platforms platformsOf(const Comparison &comparison, const AnswerGroup &group) {
  std::vector<std::size_t> counts(comparison.platforms.size());
  for (const std::size_t c : group.columns) {
    // Counts per platform are summed over the group's columns first; each of the three facts is
    // then tallied apart. Example: {v1, x86, b1} 3 and {v1, AMD64, b1} 2 give v1 5, x86 3 and
    // AMD64 2, b1 5.
    for (const auto &[platform, count] : comparison.columns[c].platformCounts) {
      counts[platform] += count;
    }
  }
  Counter versions;
  Counter architectures;
  Counter builds;
  for (std::size_t p = 0; p < counts.size(); ++p) {
    if (counts[p] > 0) {
      versions.count(comparison.platforms[p][0], counts[p]);
      architectures.count(comparison.platforms[p][1], counts[p]);
      builds.count(comparison.platforms[p][2], counts[p]);
    }
  }
  Platforms platforms{std::move(versions.tallies), std::move(architectures.tallies),
                      std::move(builds.tallies)};
  mostFirst(platforms.versions, true);
  mostFirst(platforms.architectures, false);
  mostFirst(platforms.builds, false);
  return platforms;
}

std::string groupText(const AnswerGroup &group) {
  return group.answer != nullptr ? group.answer->cell : "no answer";
}

std::string viewTitle(const Comparison &comparison) {
  std::string text = title(comparison);
  // Crowding is mentioned only when the view is by case; the column view's title is plain.
  if (comparison.view == View::cases) {
    text += ", shown by case";
    switch (comparison.crowding) {
      case Crowding::reports:
        text += " (more than " + std::to_string(columnViewReports) +
                " reports to list; --by-column lists them)";
        break;
      case Crowding::width:
        text += " (the columns would not fit; --by-column shows them)";
        break;
      case Crowding::none:
        break;
    }
  }
  return text;
}

namespace {

// Shown by name, at most this many of each kind, the most common first.
constexpr std::size_t talliesShown = 3;

std::string talliesText(const std::vector<Tally> &tallies) {
  std::string text;
  for (std::size_t t = 0; t < tallies.size() && t < talliesShown; ++t) {
    text += (t == 0 ? "" : ", ") + tallies[t].name + " " + std::to_string(tallies[t].reports);
  }
  // Five tallies show the first three and "and 2 more".
  if (tallies.size() > talliesShown) {
    text += " and " + std::to_string(tallies.size() - talliesShown) + " more";
  }
  return text;
}

}  // namespace

std::string platformsText(const Platforms &platforms) {
  return "on " + talliesText(platforms.versions) + "; " + talliesText(platforms.architectures) +
         "; " + talliesText(platforms.builds);
}
