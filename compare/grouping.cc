/*
 * Groups reports per probe into columns as they arrive and puts them in order at the end.
 * addReport places a report that fits one probe at once and holds the rest as undecided; place
 * interns the answers, joins the column of an identical complete report found by a byte key of its
 * cells, and counts the report's platform and code page. finishGrouping then decides the undecided
 * reports by which probes have columns, sorts columns and members with comesBefore and numbers
 * repeated labels. startGrouping must come first, as it makes the answer tables and turns listing
 * on.
 */
#include "grouping.h"

#include "printable.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace {

using Place = Grouping::Place;
using Listed = Grouping::Listed;
using Building = Grouping::Building;

// Those with an about file first, in the about files' order, then in the
// order they came.
bool comesBefore(const Place &a, const Place &b) {
  // Any report with an about file comes before any without, whatever order they came in.
  if ((a.facts != nullptr) != (b.facts != nullptr)) {
    return a.facts != nullptr;
  }
  // Reports sharing one Facts go straight to their found order; only distinct about files are
  // compared.
  if (a.facts != nullptr && a.facts != b.facts) {
    const int order = compareOrders(a.facts->order, b.facts->order);
    if (order != 0) {
      return order < 0;
    }
  }
  return a.found < b.found;
}

Member memberOf(const Arrival &report, ReportKind kind) {
  Member member;
  member.path = printable(report.path);
  if (report.facts) {
    const About &about = report.facts->about;
    member.label = report.facts->label;
    // Aliasing constructor: the About pointer owns the whole Facts, so the about file lives as
    // long as any member shows it.
    member.about = std::shared_ptr<const About>(report.facts, &about);
    member.exitStatus = about.exitStatus[static_cast<std::size_t>(kind)];
  } else {
    member.label = printable(report.base);
  }
  return member;
}

void place(Grouping &grouping, const Arrival &report, std::size_t found, ReportKind kind,
           std::vector<Answer> answers) {
  const auto k = static_cast<std::size_t>(kind);
  std::vector<Building> &columns = grouping.columns[k];
  const bool cutShort = isCutShort(answers);
  const bool unwritten = isUnwritten(answers);
  std::vector<std::uint32_t> cells = intern(grouping.answers[k], std::move(answers));
  const Place place{report.facts.get(), found};
  Building *column = nullptr;
  if (!cutShort && !grouping.eachApart) {
    // The raw bytes of the interned cell indices: two reports with cells {1, 2} both get the same
    // 8-byte key, and the second joins the first's column. Cut-short reports and eachApart never
    // enter this map, so each of them gets a column of its own.
    const std::string key(reinterpret_cast<const char *>(cells.data()),
                          cells.size() * sizeof cells[0]);
    const auto known = grouping.identical[k].emplace(key, columns.size());
    if (!known.second) {
      column = &columns[known.first->second];
    }
  }
  if (column == nullptr) {
    columns.emplace_back();
    column = &columns.back();
    column->column.cutShort = cutShort;
    column->column.unwritten = unwritten;
    column->column.cells = std::move(cells);
    column->first = place;
    column->firstFacts = report.facts;
  } else if (comesBefore(place, column->first)) {
    column->first = place;
    column->firstFacts = report.facts;
  }
  // ~0 means not made yet: the unknown platform joins the table once, at the first report without
  // an about file; noSource below works the same way.
  std::uint32_t platform = grouping.unknownPlatform;
  if (report.facts) {
    platform = report.facts->platform;
  } else if (platform == ~std::uint32_t{0}) {
    platform = grouping.unknownPlatform = platformOf(grouping.platforms, nullptr);
  }
  static const std::string notRecorded;
  countReport(column->column, platform,
              report.facts ? report.facts->about.ansiCodePage : notRecorded);
  if (grouping.sources != nullptr) {
    if (!report.facts && grouping.noSource == ~std::uint32_t{0}) {
      grouping.noSource = addSource(*grouping.sources, nullptr);
    }
    column->column.sources.push_back(report.facts ? report.facts->source : grouping.noSource);
  }
  if (!grouping.listing[k]) {
    return;
  }
  // The count includes this report: with memberLimit 2, the third turns listing off and drops
  // every column's members, the first two included; swapping with an empty vector frees their
  // storage too.
  if (++grouping.reports[k] > grouping.memberLimit) {
    grouping.listing[k] = false;
    for (Building &each : columns) {
      std::vector<Listed>().swap(each.members);
    }
    return;
  }
  column->members.push_back({memberOf(report, kind), place});
}

// A report cut before it shows its probe goes with the one probe among those
// it may be that has other reports; with none or several, it cannot be placed.
bool decide(Grouping &grouping, std::vector<std::string> &skipped, std::string &error) {
  KindSet present = 0;
  for (const ReportKind kind : allKinds) {
    if (!grouping.columns[static_cast<std::size_t>(kind)].empty()) {
      present |= kindBit(kind);
    }
  }
  for (Grouping::Undecided &report : grouping.undecided) {
    // Only probes that already have columns count: a report that may be A or B, where only B has
    // columns, goes to B; with both or neither, no single probe equals kinds and it is not placed.
    const KindSet kinds = report.kinds & present;
    bool placed = false;
    for (const ReportKind kind : allKinds) {
      if (kinds == kindBit(kind)) {
        place(grouping, report.arrival, report.found, kind,
              std::move(report.answers[static_cast<std::size_t>(kind)]));
        placed = true;
      }
    }
    if (placed) {
      continue;
    }
    // lines + 1 names the line after the report's last, where it ends.
    const std::string why =
        printable(report.arrival.path) + ": line " + std::to_string(report.lines + 1) +
        ": the report ends before it shows which probe wrote it (" + kindNames(report.kinds) + ")";
    if (report.arrival.named) {
      error = why;
      return false;
    }
    skipped.push_back(why);
  }
  return true;
}

// Columns in the order of their first members, their members in order; a
// label two of a probe's reports share gets " (2)", " (3)"...
void finish(Grouping &grouping, ReportKind kind, Fleet &fleet) {
  const auto k = static_cast<std::size_t>(kind);
  std::vector<Building> &building = grouping.columns[k];
  std::sort(building.begin(), building.end(),
            [](const Building &a, const Building &b) { return comesBefore(a.first, b.first); });
  // Views into the members' labels: each column's members are reserved, never moved.
  std::unordered_set<std::string_view> labels;
  std::vector<Column> &columns = fleet.columns[k];
  for (Building &each : building) {
    std::sort(each.members.begin(), each.members.end(),
              [](const Listed &a, const Listed &b) { return comesBefore(a.place, b.place); });
    Column column = std::move(each.column);
    column.members.reserve(each.members.size());
    for (Listed &listed : each.members) {
      column.members.push_back(std::move(listed.member));
      Member &member = column.members.back();
      const std::string label = member.label;
      // Numbers count up until the label is new across all of this probe's columns: a third "pc"
      // becomes "pc (3)" when "pc" and "pc (2)" are taken.
      for (int use = 2; !labels.insert(member.label).second; ++use) {
        member.label = label + " (" + std::to_string(use) + ")";
      }
    }
    std::vector<Listed>().swap(each.members);
    fleet.reports += column.reports;
    columns.push_back(std::move(column));
  }
  // Past memberLimit the columns keep counts but empty member lists, so outputs are told this per
  // probe.
  fleet.membersListed[k] = grouping.listing[k];
  fleet.answers[k] = std::move(grouping.answers[k]);
}

}  // namespace

Grouping startGrouping(bool eachApart, std::size_t memberLimit, Sources *sources) {
  Grouping grouping;
  grouping.eachApart = eachApart;
  grouping.memberLimit = memberLimit;
  grouping.sources = sources;
  for (const ReportKind kind : allKinds) {
    grouping.answers[static_cast<std::size_t>(kind)] = answerTable(rowLabels(kind).size());
    grouping.listing[static_cast<std::size_t>(kind)] = true;
  }
  return grouping;
}

// Built in place and only then shared, as Facts::order needs; platform and source are added once
// per about file, not per report.
FactsPointer factsOf(Grouping &grouping, About about) {
  auto facts = std::make_shared<Facts>();
  facts->about = std::move(about);
  facts->label = aboutLabel(facts->about);
  facts->order = aboutOrder(facts->about);
  facts->platform = platformOf(grouping.platforms, &facts->about);
  if (grouping.sources != nullptr) {
    facts->source = addSource(*grouping.sources, &facts->about);
  }
  return facts;
}

void addReport(Grouping &grouping, Arrival report, Recognition recognition, std::size_t lines) {
  // found is taken before placing or holding, so an undecided report keeps the place it arrived
  // in.
  const std::size_t found = grouping.found++;
  for (const ReportKind kind : allKinds) {
    if (recognition.kinds == kindBit(kind)) {
      place(grouping, report, found, kind,
            std::move(recognition.answers[static_cast<std::size_t>(kind)]));
      return;
    }
  }
  grouping.undecided.push_back(
      {std::move(report), found, recognition.kinds, lines, std::move(recognition.answers)});
}

bool finishGrouping(Grouping &grouping, Fleet &fleet, std::string &error) {
  // Deciding comes first, since it adds to the columns that finish sorts and moves out; on failure
  // nothing is finished.
  if (!decide(grouping, fleet.skipped, error)) {
    return false;
  }
  for (const ReportKind kind : allKinds) {
    finish(grouping, kind, fleet);
  }
  fleet.platforms = std::move(grouping.platforms);
  return true;
}
