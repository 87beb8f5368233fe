// varnek-compare's grouping on its own, against a table of fleets made in
// memory: which reports share a column, the order of the columns and of
// their members, the labels, the member limit, where a report cut before it
// shows its probe goes, the platforms and code pages a column counts, and
// the machine and platform it records of each report for --since.
// Prints each failure; exit status 1 when there is one.
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "grouping.h"

namespace {

constexpr std::size_t whole = ~std::size_t{0};
constexpr int none = -1;
constexpr KindSet varnek1 = 1U << static_cast<unsigned>(ReportKind::varnek1);
constexpr KindSet varnek2 = 1U << static_cast<unsigned>(ReportKind::varnek2);
constexpr KindSet varnek2w = 1U << static_cast<unsigned>(ReportKind::varnek2w);

// An about file: what the label is made of here, the ANSI code page and the
// exit statuses (varnek1's, varnek2's).
struct Machine {
  const char *computer;
  const char *version;
  const char *codePage;
  const char *exitStatus1;
  const char *exitStatus2;
};

struct Report {
  const char *name;    // without extension: its label where it has no about file
  KindSet kinds;       // more than one: cut before it shows which probe wrote it
  int variant;         // reports of one probe and variant give the same answers
  std::size_t cutAt;   // the row inside which it stops, or `whole`
  int machine;         // its about file, an index into the case's machines, or `none`
  bool named = false;  // named one by one
};

// Each case: its fleet and the grouping as render() shows it: per probe its
// columns, "[members]" ("[count]" where they are not listed), "*" after a
// column cut short; then the files skipped, or the error that fails the run.
struct Case {
  const char *what;
  bool eachApart;
  std::size_t memberLimit;
  std::vector<Machine> machines;
  std::vector<Report> reports;
  const char *expected;
};

std::vector<Case> fleets() {
  return {
      {"identical reports share a column; columns, and their members, in the order of the "
       "about files, then as they came",
       false,
       whole,
       {{"LATE", "10.0.22631", "", "", ""},
        {"MID", "6.1.7601", "", "", ""},
        {"EARLY", "5.1.2600", "", "", ""}},
       {{"late", varnek1, 0, whole, 0},
        {"mid", varnek1, 1, whole, 1},
        {"loose", varnek1, 0, whole, none},
        {"early", varnek1, 0, whole, 2}},
       "varnek1: [5.1.2600 EARLY, 10.0.22631 LATE, loose] [6.1.7601 MID]"},
      {"reports without an about file after those with one, in the order they came",
       false,
       whole,
       {{"PC", "10.0", "", "", ""}},
       {{"z", varnek1, 0, whole, none},
        {"a", varnek1, 1, whole, none},
        {"m", varnek1, 2, whole, none},
        {"pc", varnek1, 3, whole, 0}},
       "varnek1: [10.0 PC] [z] [a] [m]"},
      {"a report cut short has a column of its own, identical or not",
       false,
       whole,
       {},
       {{"cut1", varnek1, 0, 10, none},
        {"whole", varnek1, 0, whole, none},
        {"cut2", varnek1, 0, 10, none}},
       "varnek1: [cut1]* [whole] [cut2]*"},
      {"each apart: a column per report",
       true,
       whole,
       {},
       {{"a", varnek2, 0, whole, none}, {"b", varnek2, 0, whole, none}},
       "varnek2: [a] [b]"},
      {"a label two of a probe's members share is numbered, within each probe",
       false,
       whole,
       {{"LAB9", "10.0", "", "", ""}},
       {{"report", varnek1, 0, whole, none},
        {"report", varnek1, 0, whole, none},
        {"report", varnek1, 1, whole, none},
        {"report", varnek2, 0, whole, none},
        {"clang", varnek2, 1, whole, 0},
        {"gcc", varnek2, 1, whole, 0}},
       "varnek1: [report, report (2)] [report (3)]; varnek2: [10.0 LAB9, 10.0 LAB9 (2)] [report]"},
      {"each probe's exit status from the about file",
       false,
       whole,
       {{"PC", "10.0", "", "3221225477", "0"}},
       {{"a", varnek1, 0, whole, 0}, {"a", varnek2, 0, whole, 0}},
       "varnek1: [10.0 PC exit 3221225477]; varnek2: [10.0 PC exit 0]"},
      {"members listed up to the limit",
       false,
       2,
       {},
       {{"a", varnek1, 0, whole, none}, {"b", varnek1, 1, whole, none}},
       "varnek1: [a] [b]"},
      {"past the limit only counted, each probe by its own reports",
       false,
       2,
       {},
       {{"a", varnek1, 0, whole, none},
        {"b", varnek1, 0, whole, none},
        {"c", varnek1, 1, whole, none},
        {"d", varnek2, 0, whole, none}},
       "varnek1: [2] [1]; varnek2: [d]"},
      {"a report cut before it shows its probe goes with the one probe present",
       false,
       whole,
       {},
       {{"cut", varnek2 | varnek2w, 0, 0, none}, {"w", varnek2w, 0, whole, none}},
       "varnek2w: [cut]* [w]"},
      {"a report cut before it shows its probe, any of three, goes with the one present",
       false,
       whole,
       {},
       {{"one", varnek1, 0, whole, none}, {"cut", varnek1 | varnek2 | varnek2w, 0, 0, none}},
       "varnek1: [one] [cut]*"},
      {"with two of its probes present, one from a folder is skipped",
       false,
       whole,
       {},
       {{"two", varnek2, 0, whole, none},
        {"cut", varnek2 | varnek2w, 0, 0, none},
        {"w", varnek2w, 0, whole, none}},
       "varnek2: [two]; varnek2w: [w]; skipped cut.txt: line 1: the report ends before it shows "
       "which probe wrote it (varnek2 or varnek2w)"},
      {"with two of its probes present, one named fails the run",
       false,
       whole,
       {},
       {{"two", varnek2, 0, whole, none},
        {"cut", varnek2 | varnek2w, 0, 0, none, true},
        {"w", varnek2w, 0, whole, none}},
       "error cut.txt: line 1: the report ends before it shows which probe wrote it (varnek2 or "
       "varnek2w)"},
      {"with none of its probes present, it is skipped",
       false,
       whole,
       {},
       {{"one", varnek1, 0, whole, none}, {"cut", varnek2 | varnek2w, 0, 0, none}},
       "varnek1: [one]; skipped cut.txt: line 1: the report ends before it shows which probe wrote "
       "it (varnek2 or varnek2w)"},
  };
}

// A report whose every row answers after its variant, up to the row it stops
// inside: that row cut off, the rows after it missing.
std::vector<Answer> answers(ReportKind kind, int variant, std::size_t cutAt) {
  std::vector<Answer> made(rowLabels(kind).size());
  for (std::size_t r = 0; r < made.size() && r <= cutAt; ++r) {
    const std::string line = "answer " + std::to_string(variant);
    made[r].state = r == cutAt ? AnswerState::cutOff : AnswerState::present;
    made[r].line = r == cutAt ? line.substr(0, 3) : line;
    made[r].cell = r == cutAt ? "" : std::to_string(variant);
  }
  return made;
}

About aboutOf(const Machine &machine) {
  About about;
  about.computer = machine.computer;
  about.windowsVersion = machine.version;
  about.ansiCodePage = machine.codePage;
  about.exitStatus[static_cast<std::size_t>(ReportKind::varnek1)] = machine.exitStatus1;
  about.exitStatus[static_cast<std::size_t>(ReportKind::varnek2)] = machine.exitStatus2;
  return about;
}

// The fleet made of the case's reports, in their order; false where it fails the run.
bool group(const Case &c, Fleet &fleet, std::string &error, Sources *sources = nullptr) {
  Grouping grouping = startGrouping(c.eachApart, c.memberLimit, sources);
  std::vector<FactsPointer> facts;
  for (const Machine &machine : c.machines) {
    facts.push_back(factsOf(grouping, aboutOf(machine)));
  }
  for (const Report &report : c.reports) {
    Recognition recognition;
    recognition.kinds = report.kinds;
    for (const ReportKind kind : allKinds) {
      if ((report.kinds & kindBit(kind)) != 0) {
        recognition.answers[static_cast<std::size_t>(kind)] =
            answers(kind, report.variant, report.cutAt);
      }
    }
    Arrival arrival{
        std::string(report.name) + ".txt", report.name,
        report.machine == none ? nullptr : facts[static_cast<std::size_t>(report.machine)],
        report.named};
    addReport(grouping, std::move(arrival), std::move(recognition), 0);
  }
  return finishGrouping(grouping, fleet, error);
}

std::string render(const Fleet &fleet) {
  std::string text;
  for (const ReportKind kind : allKinds) {
    const std::vector<Column> &columns = fleet.columns[static_cast<std::size_t>(kind)];
    if (columns.empty()) {
      continue;
    }
    text += (text.empty() ? "" : "; ") + std::string(kindName(kind)) + ":";
    for (const Column &column : columns) {
      std::string members;
      for (const Member &member : column.members) {
        members += (members.empty() ? "" : ", ") + member.label;
        members += member.exitStatus.empty() ? "" : " exit " + member.exitStatus;
      }
      if (!fleet.membersListed[static_cast<std::size_t>(kind)]) {
        members = std::to_string(column.reports);
      }
      text += " [" + members + "]" + (column.cutShort ? "*" : "");
    }
  }
  for (const std::string &skip : fleet.skipped) {
    text += "; skipped " + skip;
  }
  return text;
}

int failures = 0;

void check(bool holds, const std::string &what, const std::string &got,
           const std::string &expected) {
  if (!holds) {
    std::printf("FAIL %s:\n  got      %s\n  expected %s\n", what.c_str(), got.c_str(),
                expected.c_str());
    ++failures;
  }
}

// What a column counts without listing its members: its reports by platform
// (a report without an about file on "unknown") and their code pages.
void checkCounts() {
  const Case fleetOf3{"",
                      false,
                      0,
                      {{"A", "10.0", "1252", "", ""}, {"B", "6.1", "932", "", ""}},
                      {{"a", varnek2w, 0, whole, 0},
                       {"loose", varnek2w, 0, whole, none},
                       {"b", varnek2w, 0, whole, 1},
                       {"a2", varnek2w, 0, whole, 0}},
                      ""};
  Fleet fleet;
  std::string error;
  const bool grouped = group(fleetOf3, fleet, error);
  const std::vector<Column> &columns =
      fleet.columns[static_cast<std::size_t>(ReportKind::varnek2w)];
  std::string got;
  for (const Column &column : columns) {
    for (const auto &[platform, count] : column.platformCounts) {
      got += fleet.platforms.names[platform][0] + " " + fleet.platforms.names[platform][1] + " " +
             fleet.platforms.names[platform][2] + " " + std::to_string(count) + "; ";
    }
    got += "code pages:";
    for (const std::string &page : column.codePages) {
      got += " \"" + page + "\"";
    }
    got += "; members " + std::to_string(column.members.size()) + " of " +
           std::to_string(column.reports);
  }
  const std::string expected =
      "10.0 unknown unknown 2; 6.1 unknown unknown 1; unknown unknown unknown 1; "
      "code pages: \"\" \"1252\" \"932\"; members 0 of 4";
  check(grouped && fleet.reports == 4 && got == expected,
        "a column's counts by platform and code page, its members not listed", got, expected);
}

// What a column records of each report for --since, members listed or not:
// its machine and platform, in the order the reports came (one cut before it
// shows its probe placed last), the reports without an about file sharing one.
void checkSources() {
  const Case fleetOf5{"",
                      false,
                      0,
                      {{"A", "10.0", "", "", ""}, {"B", "6.1", "", "", ""}},
                      {{"a", varnek1, 0, whole, 0},
                       {"cut", varnek1 | varnek2, 0, 0, 1},
                       {"loose", varnek1, 0, whole, none},
                       {"b", varnek1, 1, whole, 1},
                       {"loose2", varnek1, 0, whole, none}},
                      ""};
  PlatformTable platforms;
  Sources sources;
  sources.platforms = &platforms;
  Fleet fleet;
  std::string error;
  const bool grouped = group(fleetOf5, fleet, error, &sources);
  std::string got;
  for (const Column &column : fleet.columns[static_cast<std::size_t>(ReportKind::varnek1)]) {
    got += "[";
    for (std::size_t m = 0; m < column.sources.size(); ++m) {
      const Source &source = sources.sources.at(column.sources[m]);
      got += (m == 0 ? "" : ", ") + (source.computer.empty() ? "-" : source.computer) + " " +
             platforms.names.at(source.platform)[0];
    }
    got += column.sources.size() == column.reports ? "] " : "] (not each report's) ";
  }
  got += std::to_string(sources.sources.size()) + " sources";
  const std::string expected = "[B 6.1] [B 6.1] [A 10.0, - unknown, - unknown] 3 sources";
  check(grouped && got == expected, "each report's machine and platform for --since", got,
        expected);
}

}  // namespace

int main() {
  const std::vector<Case> cases = fleets();
  for (const Case &c : cases) {
    Fleet fleet;
    std::string error;
    const std::string got = group(c, fleet, error) ? render(fleet) : "error " + error;
    std::size_t reports = 0;
    for (const std::vector<Column> &columns : fleet.columns) {
      for (const Column &column : columns) {
        reports += column.reports;
      }
    }
    check(got == c.expected && fleet.reports == reports, c.what,
          got + " (" + std::to_string(fleet.reports) + " reports)", c.expected);
  }
  checkCounts();
  checkSources();
  if (failures == 0) {
    std::printf("ok grouping: %zu fleets\n", cases.size() + 2);
  }
  return failures == 0 ? 0 : 1;
}
