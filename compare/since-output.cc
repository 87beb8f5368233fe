/*
 * Writes the changes between an earlier collection (since.before) and the current one (since.now)
 * three ways: wrapped text, an HTML section and JSON. The text and the page both start with the
 * headline and the lists of machines and platforms gone, new or updated. They then give, for each
 * probe in allKinds order, the reports gone or new and a table of changed rows. changesByRow turns
 * a probe's transitions and platform answers into a Change list per row, and runsOf merges
 * neighbouring rows with equal changes so each run is shown once. The JSON gives every list in
 * full and compares each changed machine's cells through since.beforeIds and since.nowIds.
 */
#include "output.h"
#include "since.h"

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Named in the text, at most this many of each list; the rest counted.
constexpr std::size_t namesShown = 3;

// Uses the singular word only for exactly one, so the results read "1 machine" and "0 machines".
std::string plural(std::size_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "A, B, C and 4 more", of a list's first few names.
template <typename Items, typename Name>
std::string fewNames(const Items &items, Name name) {
  // Items must provide size(). An empty list gives an empty string, and a list of exactly
  // namesShown items gets no "more".
  std::string text;
  std::size_t shown = 0;
  for (const auto &item : items) {
    if (shown == namesShown) {
      break;
    }
    text += (shown++ == 0 ? "" : ", ") + name(item);
  }
  if (items.size() > namesShown) {
    text += " and " + std::to_string(items.size() - namesShown) + " more";
  }
  return text;
}

// `answer` indexes the row's distinct answers within one collection, so it must be looked up in
// the collection it came from: before for old answers and now for new ones.
const CollectedAnswer &answerOf(const Collection &collection, ReportKind kind, std::size_t row,
                                std::uint32_t answer) {
  return collection.probes[static_cast<std::size_t>(kind)].answers[row][answer];
}

// "no answer" or the cell the answer shows.
std::string answerText(const CollectedAnswer &answer) {
  return answer.present ? answer.cell : "no answer";
}

// What an update changed of a machine's platform: "10.0.19045.3803 -> 10.0.19045.4046",
// with the architectures where they changed too.
std::string updateText(const Since &since, const MachinePair &pair) {
  // Each side's platform names come through that side's own machine. Element 1, which the JSON
  // calls the architecture, is added after element 0 on both sides only when it differs. The
  // machine is named as it is now.
  const std::array<std::string, 3> &was =
      since.platforms->names[since.before->machines[pair.before].platform];
  const std::array<std::string, 3> &is =
      since.platforms->names[since.now->machines[pair.now].platform];
  const bool sameArchitecture = was[1] == is[1];
  return machineName(since.now->machines[pair.now]) + ": " + was[0] +
         (sameArchitecture ? "" : " " + was[1]) + " -> " + is[0] +
         (sameArchitecture ? "" : " " + is[1]);
}

// Each platform is shown as its name followed by its report count, the first few only.
std::string platformsText(const Since &since, const std::vector<PlatformReports> &platforms) {
  return fewNames(platforms, [&since](const PlatformReports &each) {
    return platformName(*since.platforms, each.platform) + " " + std::to_string(each.reports);
  });
}

// The indexes refer to machines of `collection`, so callers pass before for machines gone and now
// for machines that are new or in both.
std::string machinesText(const Since &since, const std::vector<std::uint32_t> &machines,
                         const Collection &collection) {
  (void)since;
  return fewNames(machines,
                  [&collection](std::uint32_t m) { return machineName(collection.machines[m]); });
}

// A paragraph of the text: wrapped at the width, its lines after the first indented.
void writeHanging(std::ostream &out, const std::string &text, std::size_t width) {
  // writeWrapped indents every line, the first one too. Dropping its first two characters leaves
  // the first line flush and only the lines after it indented.
  std::ostringstream lines;
  writeWrapped(lines, text, 2, width);
  out << lines.str().substr(2);
}

// "since old.json (varnek-compare 2, 30000 reports): ..."; the first line of the text.
std::string headline(const Since &since) {
  std::string text = "since " + since.baseline + " (" + since.before->format + ", " +
                     plural(since.before->reports, "report", "reports") + "): ";
  if (!since.changed()) {
    return text + "no change: the same " + plural(since.both.size(), "machine", "machines") +
           " and platforms give the same answers";
  }
  // A platform named in answers of several rows or probes counts once. For example, an answer on
  // platforms 2 and 5 plus another answer on 5 counts 2.
  std::size_t platformsChanged = 0;
  std::vector<bool> seen(since.platforms->names.size());
  for (const ProbeChanges &probe : since.probes) {
    for (const PlatformAnswer &answer : probe.platformAnswers) {
      for (const auto &[platform, reports] : answer.platforms) {
        platformsChanged += seen[platform] ? 0U : 1U;
        seen[platform] = true;
      }
    }
  }
  return text + std::to_string(since.machinesChanged) + " of " +
         plural(since.both.size(), "machine", "machines") + " in both changed, " +
         std::to_string(since.updated.size()) + " updated; " +
         plural(since.gone.size(), "machine", "machines") + " gone, " +
         std::to_string(since.fresh.size()) + " new; answers appeared or disappeared on " +
         plural(platformsChanged, "platform", "platforms") + "; " +
         plural(since.platformsGone.size(), "platform", "platforms") + " gone, " +
         std::to_string(since.platformsNew.size()) + " new";
}

// One change in a row: how many machines or reports, what changed, and which
// (the first few named; every one where `all` is asked for).
struct Change {
  // count is the number of machines for a transition and the number of reports for a platform
  // answer.
  std::size_t count = 0;
  std::string change;
  std::string which;
  std::vector<std::string> all;

  // runsOf compares changes with this. Without listAll, `all` is empty on both sides, so the
  // count, the change and the named few decide.
  bool operator==(const Change &other) const {
    return count == other.count && change == other.change && which == other.which &&
           all == other.all;
  }
};

// Each row's changes: the machines' transitions, then the platforms' answers.
std::vector<std::vector<Change>> changesByRow(const Since &since, ReportKind kind, bool listAll) {
  // Each row's list holds its transitions first, in the order of changes.transitions, then its
  // platform answers. A transition's answer before is looked up in before and its answer now in
  // now, and its machines are named from now because they are machines in both. A platform
  // answer's index belongs to now when it appeared and to before when it disappeared. `all` gets
  // every machine or platform only with listAll.
  const ProbeChanges &changes = since.probes[static_cast<std::size_t>(kind)];
  std::vector<std::vector<Change>> rows(rowLabels(kind).size());
  for (const Transition &transition : changes.transitions) {
    const std::size_t r = transition.row;
    Change change{transition.machines.size(),
                  "machines: " + answerText(answerOf(*since.before, kind, r, transition.before)) +
                      " -> " + answerText(answerOf(*since.now, kind, r, transition.now)),
                  machinesText(since, transition.machines, *since.now),
                  {}};
    for (std::size_t m = 0; listAll && m < transition.machines.size(); ++m) {
      change.all.push_back(machineName(since.now->machines[transition.machines[m]]));
    }
    rows[r].push_back(std::move(change));
  }
  for (const PlatformAnswer &answer : changes.platformAnswers) {
    const std::size_t r = answer.row;
    std::vector<PlatformReports> platforms;
    for (const auto &[platform, reports] : answer.platforms) {
      platforms.push_back({platform, reports});
    }
    const Collection &side = answer.appeared ? *since.now : *since.before;
    Change change{
        answer.reports,
        std::string(answer.appeared ? "reports now, none before: " : "reports before, none now: ") +
            answerText(answerOf(side, kind, r, answer.answer)),
        "on " + platformsText(since, platforms),
        {}};
    for (std::size_t p = 0; listAll && p < platforms.size(); ++p) {
      change.all.push_back(platformName(*since.platforms, platforms[p].platform) + " " +
                           std::to_string(platforms[p].reports));
    }
    rows[r].push_back(std::move(change));
  }
  return rows;
}

// Rows in a row whose changes are the same (a report cut short and gone
// leaves no answer in every row from its cut on) are shown once: each run of
// them, first and last.
std::vector<std::pair<std::size_t, std::size_t>> runsOf(
    const std::vector<std::vector<Change>> &rows) {
  // A row joins the last run only when it directly follows that run and its changes equal those of
  // the run's first row. Rows without changes are skipped, so they break runs. Equal changes on
  // rows 4, 5 and 6, and the same again on row 8, give the runs (4,6) and (8,8).
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].empty()) {
      continue;
    }
    if (!runs.empty() && runs.back().second + 1 == r && rows[runs.back().first] == rows[r]) {
      runs.back().second = r;
    } else {
      runs.emplace_back(r, r);
    }
  }
  return runs;
}

// "[0,2,0]", or "[0,2,0] to [2,2,4]" for a run of rows.
std::string runKey(const std::vector<RowLabel> &labels,
                   const std::pair<std::size_t, std::size_t> &run) {
  return run.first == run.second ? labels[run.first].key
                                 : labels[run.first].key + " to " + labels[run.second].key;
}

// varnek1's arguments of a row, or how many rows a run holds.
std::string runNote(const std::vector<RowLabel> &labels, ReportKind kind,
                    const std::pair<std::size_t, std::size_t> &run) {
  // A run of three rows gives "(3 ", then the rowNoun(kind, 2) word, then " alike)". A single row
  // gives its note, which only varnek1's rows carry.
  if (run.first != run.second) {
    return "(" + plural(run.second - run.first + 1, rowNoun(kind, 1), rowNoun(kind, 2)) + " alike)";
  }
  return labels[run.first].note;
}

// The lines of machines in both that gave a probe's report before only or now only.
std::vector<std::pair<std::string, const std::vector<std::uint32_t> *>> reportsGoneOrNew(
    const ProbeChanges &changes, ReportKind kind) {
  // Gives at most two lines, gone before new. Each holds a pointer into `changes`, which must
  // outlive the result.
  std::vector<std::pair<std::string, const std::vector<std::uint32_t> *>> lines;
  const std::string name = kindName(kind);
  if (!changes.reportGone.empty()) {
    lines.emplace_back(name + ": no report now from " +
                           plural(changes.reportGone.size(), "machine", "machines") + " in both: ",
                       &changes.reportGone);
  }
  if (!changes.reportNew.empty()) {
    lines.emplace_back(name + ": a report only now from " +
                           plural(changes.reportNew.size(), "machine", "machines") + " in both: ",
                       &changes.reportNew);
  }
  return lines;
}

// As the view by case lays out a row's answers: the key (and varnek1's
// arguments), then each change with its count, and under it which machines
// or platforms.
void writeProbeText(std::ostream &out, const Since &since, ReportKind kind, std::size_t width) {
  // Writes the reports gone or new even when no row changed, and only then the table. The widths
  // come from each run's first row, whose changes are the ones shown.
  const ProbeChanges &changes = since.probes[static_cast<std::size_t>(kind)];
  for (const auto &[text, machines] : reportsGoneOrNew(changes, kind)) {
    writeHanging(out, text + machinesText(since, *machines, *since.now), width);
  }
  if (changes.rowsChanged == 0) {
    return;
  }
  const bool hasNotes = kind == ReportKind::varnek1;
  const std::vector<RowLabel> labels = rowLabels(kind);
  const std::vector<std::vector<Change>> rows = changesByRow(since, kind, false);
  const std::vector<std::pair<std::size_t, std::size_t>> runs = runsOf(rows);
  // A key stands on a line of its own: a run's longer key only pushes its note along.
  std::size_t keyWidth = std::string(rowNoun(kind, 1)).size();
  std::size_t countWidth = std::string("count").size();
  std::size_t changeWidth = std::string("change").size();
  for (const auto &run : runs) {
    keyWidth = std::max(keyWidth, labels[run.first].key.size());
    for (const Change &change : rows[run.first]) {
      countWidth = std::max(countWidth, std::to_string(change.count).size());
      changeWidth = std::max(changeWidth, change.change.size());
    }
  }
  out << kindName(kind)
      << " since: " << plural(changes.rowsChanged, rowNoun(kind, 1), rowNoun(kind, 2))
      << " changed; * marks each, or each run of them alike\n"
      << "each change: how many machines in both or reports on platforms in both it concerns, "
         "and which\n";
  const auto padded = [](std::string text, std::size_t to) {
    text.resize(std::max(text.size(), to), ' ');
    return text;
  };
  // changeAt is the column where each change text starts: two for "* ", then the key, two spaces,
  // the right-aligned count and two more spaces. With a widest key of 7 characters and counts up
  // to 5 wide, changeAt is 18. The header pads the noun to 11 and adds "count  ", so "count" ends
  // where the counts do, two before column 18.
  const std::size_t changeAt = 2 + keyWidth + 2 + countWidth + 2;
  std::string head = padded("  " + std::string(rowNoun(kind, 1)), changeAt - 7) + "count  ";
  head += hasNotes ? padded("change", changeWidth) + "  arguments" : "change";
  out << head << '\n';
  for (const auto &run : runs) {
    std::string key = "* " + runKey(labels, run);
    if (hasNotes || run.first != run.second) {
      key += "  ";
      // The note starts at changeAt + changeWidth + 2, under the "arguments" heading. Other probes
      // show only a run's "alike" note there.
      key = padded(key, changeAt + changeWidth + 2);
      key += runNote(labels, kind, run);
    }
    out << key << '\n';
    for (const Change &change : rows[run.first]) {
      const std::string count = std::to_string(change.count);
      // Each count ends two columns before changeAt and its change text follows at changeAt. The
      // machines or platforms are wrapped below it, indented two further.
      out << std::string(changeAt - 2 - count.size(), ' ') << count << "  " << change.change
          << '\n';
      writeWrapped(out, change.which, changeAt + 2, width);
    }
  }
}

}  // namespace

// The order is fixed: the headline, machines gone (named from before), new and updated, platforms
// gone and new, each probe in allKinds order, then a blank line. A list with no items is left out.
void writeSinceText(std::ostream &out, const Since &since, std::size_t width) {
  writeHanging(out, headline(since), width);
  const auto list = [&](const char *what, std::size_t count, const std::string &names) {
    if (count > 0) {
      writeHanging(out, std::string(what) + " (" + std::to_string(count) + "): " + names, width);
    }
  };
  list("machines gone", since.gone.size(), machinesText(since, since.gone, *since.before));
  list("machines new", since.fresh.size(), machinesText(since, since.fresh, *since.now));
  list("machines updated", since.updated.size(),
       fewNames(since.updated,
                [&since](const MachinePair &pair) { return updateText(since, pair); }));
  list("platforms gone", since.platformsGone.size(), platformsText(since, since.platformsGone));
  list("platforms new", since.platformsNew.size(), platformsText(since, since.platformsNew));
  for (const ReportKind kind : allKinds) {
    writeProbeText(out, since, kind, width);
  }
  out << '\n';
}

namespace {

// A list of names on the page: the first few, then all of them folded.
template <typename Items, typename Name>
void writeFoldedList(std::ostream &out, const Items &items, Name name) {
  // When there are more than namesShown names, they appear twice: inline as the first few with a
  // count, and folded in a details element that lists every one. Each name is escaped.
  out << htmlEscaped(fewNames(items, name));
  if (items.size() > namesShown) {
    out << "<details><summary>all " << items.size() << "</summary><ul class=\"members\">";
    for (const auto &item : items) {
      out << "<li class=\"member\">" << htmlEscaped(name(item)) << "</li>";
    }
    out << "</ul></details>";
  }
}

// Calls changesByRow with listAll, so each change's cell lists all its machines or platforms. The
// key cell spans every change row of a run. For varnek1 the arguments get their own spanning cell
// at the row's end; for the other probes a run's "alike" note joins the key, and a single row adds
// nothing.
void writeProbeHtml(std::ostream &out, const Since &since, ReportKind kind) {
  const ProbeChanges &changes = since.probes[static_cast<std::size_t>(kind)];
  const auto machine = [&since](std::uint32_t m) { return machineName(since.now->machines[m]); };
  for (const auto &[text, machines] : reportsGoneOrNew(changes, kind)) {
    out << "<p class=\"since-list\">" << htmlEscaped(text);
    writeFoldedList(out, *machines, machine);
    out << "</p>\n";
  }
  if (changes.rowsChanged == 0) {
    return;
  }
  const bool hasNotes = kind == ReportKind::varnek1;
  const std::vector<RowLabel> labels = rowLabels(kind);
  const std::vector<std::vector<Change>> rows = changesByRow(since, kind, true);
  out << "<h3>" << kindName(kind)
      << " since: " << plural(changes.rowsChanged, rowNoun(kind, 1), rowNoun(kind, 2))
      << " changed</h3>\n<table class=\"cases since\">\n<thead>\n<tr><th class=\"key\">"
      << rowNoun(kind, 1) << "</th><th>count</th><th>change</th><th>machines or platforms</th>"
      << (hasNotes ? "<th class=\"note\">arguments</th>" : "") << "</tr>\n</thead>\n<tbody>\n";
  for (const auto &run : runsOf(rows)) {
    const std::vector<Change> &each = rows[run.first];
    for (std::size_t c = 0; c < each.size(); ++c) {
      out << "<tr class=\"differ\">";
      if (c == 0) {
        const bool noted = !hasNotes && run.first != run.second;
        out << "<th class=\"key\" rowspan=\"" << each.size() << "\">"
            << htmlEscaped(runKey(labels, run) + (noted ? " " + runNote(labels, kind, run) : ""))
            << "</th>";
      }
      out << "<td class=\"count\">" << each[c].count << "</td><td class=\"answer\">"
          << htmlEscaped(each[c].change) << "</td><td class=\"platforms\">";
      writeFoldedList(out, each[c].all, [](const std::string &name) { return name; });
      out << "</td>";
      if (c == 0 && hasNotes) {
        out << "<td class=\"note\" rowspan=\"" << each.size() << "\">"
            << htmlEscaped(runNote(labels, kind, run)) << "</td>";
      }
      out << "</tr>\n";
    }
  }
  out << "</tbody>\n</table>\n";
}

}  // namespace

// Follows the order of writeSinceText, with folded full lists instead of only the first few.
// machine returns a namer bound to one collection, so machines gone are named from before and new
// ones from now.
void writeSinceHtml(std::ostream &out, const Since &since) {
  out << "<section class=\"since\" id=\"since\">\n<h2>Since " << htmlEscaped(since.baseline)
      << "</h2>\n<p class=\"summary\">" << htmlEscaped(headline(since)) << "</p>\n";
  const auto machine = [](const Collection &collection) {
    return [&collection](std::uint32_t m) { return machineName(collection.machines[m]); };
  };
  const auto platform = [&since](const PlatformReports &each) {
    return platformName(*since.platforms, each.platform) + " " + std::to_string(each.reports);
  };
  const auto list = [&out](const char *what, std::size_t count, const auto &write) {
    if (count > 0) {
      out << "<p class=\"since-list\">" << what << " (" << count << "): ";
      write();
      out << "</p>\n";
    }
  };
  list("Machines gone", since.gone.size(),
       [&] { writeFoldedList(out, since.gone, machine(*since.before)); });
  list("Machines new", since.fresh.size(),
       [&] { writeFoldedList(out, since.fresh, machine(*since.now)); });
  list("Machines updated", since.updated.size(), [&] {
    writeFoldedList(out, since.updated,
                    [&since](const MachinePair &pair) { return updateText(since, pair); });
  });
  list("Platforms gone", since.platformsGone.size(),
       [&] { writeFoldedList(out, since.platformsGone, platform); });
  list("Platforms new", since.platformsNew.size(),
       [&] { writeFoldedList(out, since.platformsNew, platform); });
  for (const ReportKind kind : allKinds) {
    writeProbeHtml(out, since, kind);
  }
  out << "</section>\n";
}

namespace {

std::string jsonStringOrNull(const std::string &text, bool isNull) {
  return isNull ? "null" : jsonString(text);
}

// Writes the three platform names in order as system, architecture and build.
std::string platformJson(const Since &since, std::uint32_t platform) {
  const std::array<std::string, 3> &names = since.platforms->names[platform];
  return "{\"system\": " + jsonString(names[0]) + ", \"architecture\": " + jsonString(names[1]) +
         ", \"build\": " + jsonString(names[2]) + "}";
}

// An empty build is written as null.
std::string machineJson(const Since &since, const CollectedMachine &machine) {
  return "{\"computer\": " + jsonString(machine.computer) +
         ", \"build\": " + jsonStringOrNull(machine.build, machine.build.empty()) +
         ", \"platform\": " + platformJson(since, machine.platform) + "}";
}

// A row with no answer is written as null.
std::string answerJson(const CollectedAnswer &answer) {
  return jsonStringOrNull(answer.cell, !answer.present);
}

// A machine in both, with every row whose answer changed and every report gone or new.
void writeMachineJson(std::ostream &out, const Since &since, const MachinePair &pair) {
  // For each probe, a side without a column means the machine gave no report of it. When only one
  // side lacks a column, the report is gone or new; when both lack one, nothing is written. Where
  // both sides have columns, each row's cells index their own collection's answers, so they are
  // compared only through since.beforeIds and since.nowIds. Rows whose ids differ are listed with
  // both answers.
  const CollectedMachine &before = since.before->machines[pair.before];
  const CollectedMachine &now = since.now->machines[pair.now];
  out << "{\"computer\": " << jsonString(now.computer)
      << ", \"build\": " << jsonStringOrNull(now.build, now.build.empty())
      << ", \"platformBefore\": " << platformJson(since, before.platform)
      << ", \"platformNow\": " << platformJson(since, now.platform) << ",\n     \"rows\": ";
  std::vector<std::string> rows;
  std::vector<std::string> gone;
  std::vector<std::string> fresh;
  for (const ReportKind kind : allKinds) {
    const auto k = static_cast<std::size_t>(kind);
    const std::uint32_t was = before.column[k];
    const std::uint32_t is = now.column[k];
    if (was == noColumn || is == noColumn) {
      if (was != is) {
        (was == noColumn ? fresh : gone).push_back(jsonString(kindName(kind)));
      }
      continue;
    }
    const std::vector<RowLabel> labels = rowLabels(kind);
    const std::vector<std::uint32_t> &wasCells = since.before->probes[k].columns[was].cells;
    const std::vector<std::uint32_t> &isCells = since.now->probes[k].columns[is].cells;
    for (std::size_t r = 0; r < labels.size(); ++r) {
      if (since.beforeIds[k][r][wasCells[r]] != since.nowIds[k][r][isCells[r]]) {
        rows.push_back("{\"probe\": " + jsonString(kindName(kind)) +
                       ", \"key\": " + jsonString(labels[r].key) + ", \"before\": " +
                       answerJson(answerOf(*since.before, kind, r, wasCells[r])) +
                       ", \"now\": " + answerJson(answerOf(*since.now, kind, r, isCells[r])) + "}");
      }
    }
  }
  writeJsonList(out, rows, ",\n       ", [&out](const std::string &row) { out << row; });
  out << ", \"reportsGone\": ";
  writeJsonList(out, gone, ", ", [&out](const std::string &probe) { out << probe; });
  out << ", \"reportsNew\": ";
  writeJsonList(out, fresh, ", ", [&out](const std::string &probe) { out << probe; });
  out << "}";
}

}  // namespace

// Unlike the text and the page, gives every machine and platform in full. machinesChanged writes
// one object per pair in since.changedMachines through writeMachineJson. platformAnswers flattens
// every probe's platform answers in allKinds order, each tagged with its probe and key, with its
// cell taken from now when it appeared and from before when it disappeared.
void writeSinceJson(std::ostream &out, const Since &since) {
  out << "{\"baseline\": " << jsonString(since.baseline)
      << ", \"baselineFormat\": " << jsonString(since.before->format)
      << ", \"baselineReports\": " << since.before->reports
      << ", \"changed\": " << (since.changed() ? "true" : "false")
      << ", \"machinesInBoth\": " << since.both.size() << ",\n  \"machinesGone\": ";
  writeJsonList(out, since.gone, ",\n    ",
                [&](std::uint32_t m) { out << machineJson(since, since.before->machines[m]); });
  out << ",\n  \"machinesNew\": ";
  writeJsonList(out, since.fresh, ",\n    ",
                [&](std::uint32_t m) { out << machineJson(since, since.now->machines[m]); });
  out << ",\n  \"machinesChanged\": ";
  writeJsonList(out, since.changedMachines, ",\n    ",
                [&](const MachinePair &pair) { writeMachineJson(out, since, pair); });
  const auto platforms = [&](const std::vector<PlatformReports> &list) {
    writeJsonList(out, list, ",\n    ", [&](const PlatformReports &each) {
      out << "{\"platform\": " << platformJson(since, each.platform)
          << ", \"reports\": " << each.reports << "}";
    });
  };
  out << ",\n  \"platformsGone\": ";
  platforms(since.platformsGone);
  out << ",\n  \"platformsNew\": ";
  platforms(since.platformsNew);
  out << ",\n  \"platformAnswers\": ";
  std::vector<std::pair<ReportKind, const PlatformAnswer *>> answers;
  for (const ReportKind kind : allKinds) {
    for (const PlatformAnswer &answer :
         since.probes[static_cast<std::size_t>(kind)].platformAnswers) {
      answers.emplace_back(kind, &answer);
    }
  }
  writeJsonList(out, answers, ",\n    ", [&](const auto &each) {
    const auto &[kind, answer] = each;
    const Collection &side = answer->appeared ? *since.now : *since.before;
    out << "{\"probe\": " << jsonString(kindName(kind))
        << ", \"key\": " << jsonString(rowLabels(kind)[answer->row].key)
        << ", \"appeared\": " << (answer->appeared ? "true" : "false")
        << ", \"cell\": " << answerJson(answerOf(side, kind, answer->row, answer->answer))
        << ", \"reports\": " << answer->reports << ",\n     \"platforms\": ";
    writeJsonList(out, answer->platforms, ", ",
                  [&](const std::pair<std::uint32_t, std::size_t> &p) {
                    out << "{\"platform\": " << platformJson(since, p.first)
                        << ", \"reports\": " << p.second << "}";
                  });
    out << "}";
  });
  out << "}";
}
