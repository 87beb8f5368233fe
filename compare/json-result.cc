/*
 * Writes the comparison as JSON of format "varnek-compare 2", straight onto the stream in one
 * pass. writeJson lists what was skipped, the changes since an earlier result when there are any,
 * and each probe through writeProbe; a probe gives its columns, each with its cells and members,
 * then its rows through writeRow, each with its answers and its answer groups and their platform
 * tallies. Lists go through writeJsonList with a separator and a writer per item. Text fields of
 * the about file that are empty come out as null.
 */
#include "output.h"
#include "printable.h"

#include <cstddef>
#include <string>
#include <vector>

namespace {

// An empty text gives null rather than "", so an unknown field and an empty one read alike.
std::string quotedOrNull(const std::string &text) {
  return text.empty() ? "null" : jsonString(text);
}

// Missing, and any value outside the three listed, give "missing".
const char *stateName(AnswerState state) {
  switch (state) {
    case AnswerState::present:
      return "present";
    case AnswerState::cutOff:
      return "cut off";
    case AnswerState::missing:
      break;
  }
  return "missing";
}

// An exit status as cmd gives it: a whole number, negative for NTSTATUS codes
// on some systems; "null" where the about file says none or something else.
std::string exitStatusNumber(const std::string &text) {
  // digits is where the digits start: 1 after a leading minus, else 0. Up to 18 digits always fit
  // in a long long, so stoll cannot overflow. "-1073741819" gives -1073741819 and "0003" gives 3,
  // while "", "-", "abc" and a 19-digit number give null.
  const std::size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
  const bool isNumber = text.size() > digits && text.size() - digits <= 18 &&
                        text.find_first_not_of("0123456789", digits) == std::string::npos;
  return isNumber ? std::to_string(std::stoll(text)) : "null";
}

// What the system says it is, in its own numbers: "10.0.22631.4460".
std::string systemVersionOf(const About &about) {
  // The two are joined only when both are known; with no update revision the version stands alone,
  // and with no version the result is empty and so null.
  if (about.systemVersion.empty() || about.updateRevision.empty()) {
    return about.systemVersion;
  }
  return about.systemVersion + "." + about.updateRevision;
}

void writeMember(std::ostream &out, const Member &member) {
  // Without an about file the member's fields come from a default About.
  const About none;
  const About &about = member.about ? *member.about : none;
  out << "{\"path\": " << jsonString(member.path) << ", \"label\": " << jsonString(member.label)
      << ", \"computer\": " << quotedOrNull(about.computer)
      << ", \"windowsVersion\": " << quotedOrNull(about.windowsVersion)
      << ", \"architecture\": " << quotedOrNull(about.architecture)
      << ", \"build\": " << quotedOrNull(about.build)
      << ", \"exitStatus\": " << exitStatusNumber(member.exitStatus)
      << ",\n       \"system\": " << quotedOrNull(about.system)
      << ", \"systemName\": " << quotedOrNull(about.systemName)
      << ", \"systemVersion\": " << quotedOrNull(systemVersionOf(about))
      << ", \"edition\": " << quotedOrNull(about.edition)
      << ", \"displayVersion\": " << quotedOrNull(about.displayVersion)
      << ", \"wineVersion\": " << quotedOrNull(about.wineVersion)
      << ", \"ansiCodePage\": " << quotedOrNull(about.ansiCodePage)
      << ", \"oemCodePage\": " << quotedOrNull(about.oemCodePage)
      << ", \"nativeArchitecture\": " << quotedOrNull(about.nativeArchitecture)
      << ", \"processArchitecture\": " << quotedOrNull(about.processArchitecture)
      << ", \"collected\": " << quotedOrNull(about.collected) << "}";
}

void writeTallies(std::ostream &out, const std::vector<Tally> &tallies) {
  writeJsonList(out, tallies, ", ", [&out](const Tally &tally) {
    out << "{\"name\": " << jsonString(tally.name) << ", \"reports\": " << tally.reports << "}";
  });
}

// Writes one row: its key, its arguments for varnek1 only, whether it differs, its usual answer,
// every answer and the answer groups.
void writeRow(std::ostream &out, const Comparison &comparison, std::size_t r) {
  const Row &row = comparison.rows[r];
  out << "{\"key\": " << jsonString(row.label.key);
  if (comparison.kind == ReportKind::varnek1) {
    out << ", \"arguments\": " << jsonString(row.label.note);
  }
  out << ", \"differs\": " << (row.differs ? "true" : "false") << ", \"usual\": " << row.usual
      << ",\n     \"answers\": ";
  writeJsonList(out, row.answers, ",\n       ", [&out](const Answer &answer) {
    // A cut-off answer has no cell but keeps its line, made printable; only a missing one has
    // neither.
    out << "{\"state\": \"" << stateName(answer.state) << "\", \"cell\": "
        << (answer.state == AnswerState::present ? jsonString(answer.cell) : "null")
        << ", \"line\": "
        << (answer.state == AnswerState::missing ? "null" : jsonString(printable(answer.line)))
        << "}";
  });
  out << ",\n     \"groups\": ";
  writeJsonList(out, answerGroups(comparison, r), ",\n       ",
                [&out, &comparison](const AnswerGroup &group) {
                  out << "{\"cell\": "
                      << (group.answer != nullptr ? jsonString(group.answer->cell) : "null")
                      << ", \"reports\": " << group.reports << ", \"columns\": ";
                  // A group's columns are indexes into the probe's columns list written just
                  // before.
                  writeJsonList(out, group.columns, ", ", [&out](std::size_t c) { out << c; });
                  const Platforms platforms = platformsOf(comparison, group);
                  out << ",\n        \"systems\": ";
                  writeTallies(out, platforms.versions);
                  // Format 1's name for the same list, kept for its readers until format 3.
                  out << ", \"windowsVersions\": ";
                  writeTallies(out, platforms.versions);
                  out << ", \"architectures\": ";
                  writeTallies(out, platforms.architectures);
                  out << ", \"builds\": ";
                  writeTallies(out, platforms.builds);
                  out << "}";
                });
  out << "}";
}

// Rows are written in a loop rather than through writeJsonList, so each starts on its own line and
// only the first goes without a comma.
void writeProbe(std::ostream &out, const Comparison &comparison) {
  out << "{\"probe\": \"" << kindName(comparison.kind) << "\", \"view\": \""
      << (comparison.view == View::cases ? "cases" : "columns")
      << "\", \"reports\": " << comparison.reports
      << ", \"rowsDiffering\": " << comparison.differing
      << ", \"rowsIncomplete\": " << comparison.incomplete
      << ",\n   \"summary\": " << jsonString(summary(comparison)) << ",\n   \"columns\": ";
  writeJsonList(out, comparison.columns, ",\n    ", [&out](const Column &column) {
    out << "{\"head\": \"" << column.head
        << "\", \"cutShort\": " << (column.cutShort ? "true" : "false") << ", \"cells\": ";
    writeJsonList(out, column.cells, ", ", [&out](std::uint32_t cell) { out << cell; });
    out << ",\n     \"members\": ";
    writeJsonList(out, column.members, ",\n      ",
                  [&out](const Member &member) { writeMember(out, member); });
    out << "}";
  });
  out << ",\n   \"rows\": [";
  for (std::size_t r = 0; r < comparison.rows.size(); ++r) {
    out << (r == 0 ? "\n    " : ",\n    ");
    writeRow(out, comparison, r);
  }
  out << "]}";
}

}  // namespace

// Every text here is printable ASCII already; only quotes and backslashes need escaping.
std::string jsonString(const std::string &text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
    }
    out += c;
  }
  return out + "\"";
}

void writeJson(std::ostream &out, const std::vector<Comparison> &comparisons,
               const std::vector<std::string> &skipped, const Since *since) {
  // The top-level count is the sum over all probes.
  std::size_t reports = 0;
  for (const Comparison &comparison : comparisons) {
    reports += comparison.reports;
  }
  out << "{\"format\": \"varnek-compare 2\", \"reports\": " << reports << ",\n \"skipped\": ";
  writeJsonList(out, skipped, ",\n  ",
                [&out](const std::string &skip) { out << jsonString(skip); });
  // The since key is present only when an earlier result was compared; without one it is left out
  // rather than null.
  if (since != nullptr) {
    out << ",\n \"since\": ";
    writeSinceJson(out, *since);
  }
  out << ",\n \"probes\": ";
  writeJsonList(out, comparisons, ",\n  ",
                [&out](const Comparison &comparison) { writeProbe(out, comparison); });
  out << "}\n";
}
