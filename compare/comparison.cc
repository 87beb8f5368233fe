#include "comparison.h"

#include "printable.h"

#include <string_view>
#include <unordered_map>

namespace {

bool sameAnswer(const Answer &a, const Answer &b) {
  return a.state == AnswerState::present && b.state == AnswerState::present && a.line == b.line;
}

// The answer most reports give: the first of equally common ones. Each column
// counts as many reports as it has members.
std::size_t usualAnswer(const std::vector<Answer> &answers, const std::vector<Column> &columns) {
  std::unordered_map<std::string_view, std::size_t> counts;
  for (std::size_t c = 0; c < answers.size(); ++c) {
    if (answers[c].state == AnswerState::present) {
      counts[answers[c].line] += columns[c].members.size();
    }
  }
  std::size_t usual = 0;
  std::size_t usualCount = 0;
  for (std::size_t c = 0; c < answers.size(); ++c) {
    const auto count = counts.find(answers[c].line);
    if (answers[c].state == AnswerState::present && count->second > usualCount) {
      usual = c;
      usualCount = count->second;
    }
  }
  return usual;
}

}  // namespace

std::string columnHead(std::size_t index) {
  std::string head;
  for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26) {
    head.insert(head.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return head;
}

Comparison compareColumns(ReportKind kind, std::vector<Column> columns) {
  Comparison comparison;
  comparison.kind = kind;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    columns[c].head = columnHead(c);
    comparison.reports += columns[c].members.size();
  }
  const std::vector<RowLabel> labels = rowLabels(kind);
  for (std::size_t r = 0; r < labels.size(); ++r) {
    Row row;
    row.label = labels[r];
    bool complete = true;
    for (Column &column : columns) {
      row.answers.push_back(std::move(column.answers[r]));
      complete = complete && row.answers.back().state == AnswerState::present;
    }
    const std::size_t usual = usualAnswer(row.answers, columns);
    for (const Answer &answer : row.answers) {
      const bool odd = !sameAnswer(answer, row.answers[usual]);
      row.odd.push_back(odd);
      row.differs = row.differs || odd;
    }
    comparison.differing += row.differs ? 1 : 0;
    comparison.incomplete += complete ? 0 : 1;
    comparison.rows.push_back(std::move(row));
  }
  for (Column &column : columns) {
    column.answers.clear();
  }
  comparison.columns = std::move(columns);
  return comparison;
}

const char *rowNoun(ReportKind kind, std::size_t count) {
  if (kind == ReportKind::varnek1) {
    return count == 1 ? "case" : "cases";
  }
  return count == 1 ? "line" : "lines";
}

std::string summary(const Comparison &comparison) {
  const std::size_t agreeing = comparison.rows.size() - comparison.differing;
  std::string text = std::to_string(agreeing) + " " + rowNoun(comparison.kind, agreeing) +
                     (agreeing == 1 ? " agrees, " : " agree, ") +
                     std::to_string(comparison.differing) +
                     (comparison.differing == 1 ? " differs" : " differ");
  if (comparison.incomplete > 0) {
    text += ", " + std::to_string(comparison.incomplete) + " of them missing from a report";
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

std::string exitNote(const Member &member) {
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
  return std::string("missing: the report ends before this ") + place;
}
