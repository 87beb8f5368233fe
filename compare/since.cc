/*
 * Compares two collections of reports for the --since view. collectionOf turns each probe's
 * comparison and the sources behind its columns into a Collection: answers per row, per column its
 * cells and report counts by platform, and a deduplicated machine list that records, per probe,
 * the first column holding each machine's report. compareSince then merge-joins the two machine
 * lists in name order and gives each row's distinct answers ids shared by both collections. With
 * those ids it collects per-machine transitions, per-platform answers found on only one side, and
 * the platforms gone or new. The Since it returns keeps pointers to its inputs, so they must
 * outlive it.
 */
#include "since.h"

#include "printable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// What an answer is as both collections tell it: none, wherever a report stops.
std::string answerKey(const CollectedAnswer &answer) {
  // The "+" prefix keeps a present line spelling "-" apart from absence, and every absent answer,
  // whatever its state, shares the single key "-".
  return answer.present ? "+" + answer.line : "-";
}

// Counts by platform, where a column lists each platform once.
void addCount(std::vector<std::pair<std::uint32_t, std::size_t>> &counts, std::uint32_t platform,
              std::size_t reports) {
  // Counts stays sorted by platform, so a binary search finds the slot: adding (3,1) to
  // [(1,2),(4,1)] inserts between them, while adding (4,2) turns (4,1) into (4,3).
  const auto at = std::lower_bound(counts.begin(), counts.end(), platform,
                                   [](const std::pair<std::uint32_t, std::size_t> &count,
                                      std::uint32_t p) { return count.first < p; });
  if (at != counts.end() && at->first == platform) {
    at->second += reports;
  } else {
    counts.insert(at, {platform, reports});
  }
}

// Orders by computer, then build; compareSince's merge relies on both machine lists being sorted
// by exactly this.
bool byName(const CollectedMachine &a, const CollectedMachine &b) {
  return a.computer != b.computer ? a.computer < b.computer : a.build < b.build;
}

// The reports of each platform in a collection, all probes together.
std::vector<std::size_t> platformReports(const Collection &collection, std::size_t platforms) {
  // Every platform id in the columns must be below `platforms`, since it indexes this vector
  // unchecked.
  std::vector<std::size_t> reports(platforms);
  for (const CollectedProbe &probe : collection.probes) {
    for (const CollectedColumn &column : probe.columns) {
      for (const auto &[platform, count] : column.platformCounts) {
        reports[platform] += count;
      }
    }
  }
  return reports;
}

// Per platform and row (at platform * rows + row), how many of a probe's
// reports give each answer (by id); empty where the platform has none of them.
struct AnswerCounts {
  // The stride of the flat index, equal to the number of rows in the id table the counts were made
  // from.
  std::size_t rows = 0;
  std::vector<std::vector<std::pair<std::uint32_t, std::size_t>>> counts;
};

AnswerCounts answerCounts(const CollectedProbe &probe,
                          const std::vector<std::vector<std::uint32_t>> &ids,
                          std::size_t platforms) {
  // Each column's cells must be no more than ids.size(), and each platform below `platforms`, or
  // the slot index falls outside counts.
  AnswerCounts counts{ids.size(), {}};
  counts.counts.resize(platforms * ids.size());
  for (const CollectedColumn &column : probe.columns) {
    for (const auto &[platform, reports] : column.platformCounts) {
      for (std::size_t r = 0; r < column.cells.size(); ++r) {
        auto &answers = counts.counts[platform * counts.rows + r];
        // The cell is the row's answer index on this side; mapping it through the shared id table
        // lets the two sides be compared by id, not by index.
        const std::uint32_t id = ids[r][column.cells[r]];
        const auto known = std::find_if(answers.begin(), answers.end(),
                                        [id](const auto &answer) { return answer.first == id; });
        if (known == answers.end()) {
          answers.emplace_back(id, reports);
        } else {
          known->second += reports;
        }
      }
    }
  }
  return counts;
}

// The answers one side's reports on a platform give in a row that the
// other's do not, added to `into` by row and answer.
void addOnlyIn(const AnswerCounts &side, const AnswerCounts &other, bool appeared,
               const std::vector<std::vector<std::uint32_t>> &ids,
               std::map<std::tuple<std::size_t, bool, std::uint32_t>, PlatformAnswer> &into) {
  // A slot only counts where both sides have reports on that platform for the row; a platform on
  // one side alone is left to platformsGone and platformsNew.
  for (std::size_t at = 0; at < side.counts.size(); ++at) {
    const auto &answers = side.counts[at];
    const auto &otherAnswers = other.counts[at];
    if (answers.empty() || otherAnswers.empty()) {
      continue;  // the platform has none of the probe's reports on one side
    }
    // Inverts platform * rows + row: with 5 rows, slot 12 is platform 2, row 2.
    const std::size_t row = at % side.rows;
    const auto platform = static_cast<std::uint32_t>(at / side.rows);
    for (const auto &[id, reports] : answers) {
      const std::uint32_t answerId = id;
      if (std::any_of(otherAnswers.begin(), otherAnswers.end(),
                      [answerId](const auto &answer) { return answer.first == answerId; })) {
        continue;
      }
      // The answer's index on this side: the first of its id.
      const std::vector<std::uint32_t> &rowIds = ids[row];
      // Several answers of a row can share an id (all absent ones do), so the first index with the
      // id stands for them all.
      const auto index =
          static_cast<std::uint32_t>(std::find(rowIds.begin(), rowIds.end(), id) - rowIds.begin());
      // Keying on !appeared makes the map iterate appeared entries before disappeared ones within
      // a row, and merges one answer's reports across platforms into a single entry.
      PlatformAnswer &change = into[{row, !appeared, id}];
      change.row = row;
      change.appeared = appeared;
      change.answer = index;
      change.reports += reports;
      change.platforms.emplace_back(platform, reports);
    }
  }
}

}  // namespace

// Machines are deduplicated by machineKey; a source without a computer name still counts on its
// platform but records no machine.
Collection collectionOf(const std::vector<Comparison> &comparisons, const Sources &sources) {
  Collection collection;
  std::unordered_map<std::string, std::uint32_t> machines;
  for (const Comparison &comparison : comparisons) {
    // The kind doubles as the index into the probe array and into each machine's column array.
    const auto k = static_cast<std::size_t>(comparison.kind);
    CollectedProbe &probe = collection.probes[k];
    probe.given = true;
    probe.reports = comparison.reports;
    collection.reports += comparison.reports;
    for (const Row &row : comparison.rows) {
      std::vector<CollectedAnswer> answers;
      answers.reserve(row.answers.size());
      for (const Answer &answer : row.answers) {
        // Only a present answer keeps its line and cell; any other state stores empty strings,
        // which answerKey then ignores.
        const bool present = answer.state == AnswerState::present;
        answers.push_back({present, present ? printable(answer.line) : std::string(),
                           present ? answer.cell : std::string()});
      }
      probe.answers.push_back(std::move(answers));
    }
    for (std::size_t c = 0; c < comparison.columns.size(); ++c) {
      const Column &column = comparison.columns[c];
      CollectedColumn collected;
      collected.cells = column.cells;
      for (const std::uint32_t s : column.sources) {
        const Source &source = sources.sources[s];
        // Each source is one report, so a column's platform counts add up to its sources.
        addCount(collected.platformCounts, source.platform, 1);
        if (source.computer.empty()) {
          continue;
        }
        const auto known = machines.emplace(machineKey(source.computer, source.build),
                                            static_cast<std::uint32_t>(collection.machines.size()));
        if (known.second) {
          collection.machines.push_back({source.computer, source.build, source.platform, {}});
          // A probe the machine has no report in stays at noColumn, which compareSince reads as
          // the report being absent.
          collection.machines.back().column.fill(noColumn);
        }
        // With reports in columns 3 and 1 of one probe, the machine keeps column 1, the lowest
        // index.
        std::uint32_t &first = collection.machines[known.first->second].column[k];
        first = std::min(first, static_cast<std::uint32_t>(c));
      }
      probe.columns.push_back(std::move(collected));
    }
  }
  return collection;
}

// Membership in `both` alone is not a change; only the lists of differences, collection-wide or
// per probe, count.
bool Since::changed() const {
  if (!gone.empty() || !fresh.empty() || !updated.empty() || !platformsGone.empty() ||
      !platformsNew.empty()) {
    return true;
  }
  for (const ProbeChanges &probe : probes) {
    if (!probe.transitions.empty() || !probe.platformAnswers.empty() || !probe.reportGone.empty() ||
        !probe.reportNew.empty()) {
      return true;
    }
  }
  return false;
}

// Before, now and platforms are stored by address in the result, not copied.
Since compareSince(const std::string &baseline, const Collection &before, const Collection &now,
                   const PlatformTable &platforms) {
  Since since;
  since.baseline = baseline;
  since.before = &before;
  since.now = &now;
  since.platforms = &platforms;

  // Machines: in both, gone and new, in name order.
  std::vector<std::uint32_t> beforeOrder(before.machines.size());
  std::vector<std::uint32_t> nowOrder(now.machines.size());
  for (std::uint32_t m = 0; m < beforeOrder.size(); ++m) {
    beforeOrder[m] = m;
  }
  for (std::uint32_t m = 0; m < nowOrder.size(); ++m) {
    nowOrder[m] = m;
  }
  std::sort(beforeOrder.begin(), beforeOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
    return byName(before.machines[a], before.machines[b]);
  });
  std::sort(nowOrder.begin(), nowOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
    return byName(now.machines[a], now.machines[b]);
  });
  std::size_t b = 0;
  std::size_t n = 0;
  // A merge of the two sorted orders: the smaller name is gone or fresh, and equal names (neither
  // before the other) pair up.
  while (b < beforeOrder.size() || n < nowOrder.size()) {
    const CollectedMachine *earlier =
        b < beforeOrder.size() ? &before.machines[beforeOrder[b]] : nullptr;
    const CollectedMachine *later = n < nowOrder.size() ? &now.machines[nowOrder[n]] : nullptr;
    // Once `now` is exhausted, every remaining earlier machine is gone, and the reverse holds for
    // fresh.
    if (later == nullptr || (earlier != nullptr && byName(*earlier, *later))) {
      since.gone.push_back(beforeOrder[b++]);
    } else if (earlier == nullptr || byName(*later, *earlier)) {
      since.fresh.push_back(nowOrder[n++]);
    } else {
      since.both.push_back({beforeOrder[b++], nowOrder[n++]});
      if (earlier->platform != later->platform) {
        since.updated.push_back(since.both.back());
      }
    }
  }

  // Answers: one id per distinct answer of a row, the same in both collections.
  for (const ReportKind kind : allKinds) {
    const auto k = static_cast<std::size_t>(kind);
    // A row present in only one collection still gets ids; the idsOf guard leaves the other side's
    // list empty.
    const std::size_t rows =
        std::max(before.probes[k].answers.size(), now.probes[k].answers.size());
    since.beforeIds[k].resize(rows);
    since.nowIds[k].resize(rows);
    for (std::size_t r = 0; r < rows; ++r) {
      // One map per row, filled from the earlier collection first: before answers "+a","-" get ids
      // 0 and 1, then now answers "-","+b" get 1 and 2.
      std::unordered_map<std::string, std::uint32_t> ids;
      const auto idsOf = [&ids](const CollectedProbe &probe, std::size_t row,
                                std::vector<std::uint32_t> &into) {
        if (row >= probe.answers.size()) {
          return;
        }
        for (const CollectedAnswer &answer : probe.answers[row]) {
          into.push_back(
              ids.emplace(answerKey(answer), static_cast<std::uint32_t>(ids.size())).first->second);
        }
      };
      idsOf(before.probes[k], r, since.beforeIds[k][r]);
      idsOf(now.probes[k], r, since.nowIds[k][r]);
    }
  }

  // Per machine in both: the rows whose answer changed, and the reports gone or new.
  std::vector<bool> changedMachine(now.machines.size());
  for (const ReportKind kind : allKinds) {
    const auto k = static_cast<std::size_t>(kind);
    ProbeChanges &changes = since.probes[k];
    std::map<std::tuple<std::size_t, std::uint32_t, std::uint32_t>, std::size_t> transitionAt;
    for (const MachinePair &pair : since.both) {
      // noColumn on one side means the machine sent this probe's report only in the other
      // collection.
      const std::uint32_t was = before.machines[pair.before].column[k];
      const std::uint32_t is = now.machines[pair.now].column[k];
      if (was == noColumn && is == noColumn) {
        continue;
      }
      // Both cases record the machine's index into now.machines.
      if (was == noColumn || is == noColumn) {
        (was == noColumn ? changes.reportNew : changes.reportGone).push_back(pair.now);
        changedMachine[pair.now] = true;
        continue;
      }
      const std::vector<std::uint32_t> &wasCells = before.probes[k].columns[was].cells;
      const std::vector<std::uint32_t> &isCells = now.probes[k].columns[is].cells;
      bool machineChanged = false;
      // Rows past the shorter column are not compared, so a longer report's extra rows yield no
      // transition.
      for (std::size_t r = 0; r < wasCells.size() && r < isCells.size(); ++r) {
        if (since.beforeIds[k][r][wasCells[r]] == since.nowIds[k][r][isCells[r]]) {
          continue;
        }
        // Machines that changed the same row from the same answer index to the same answer index
        // share one transition, appended in pair (name) order.
        const auto at = transitionAt.emplace(std::make_tuple(r, wasCells[r], isCells[r]),
                                             changes.transitions.size());
        if (at.second) {
          changes.transitions.push_back({r, wasCells[r], isCells[r], {}});
        }
        changes.transitions[at.first->second].machines.push_back(pair.now);
        machineChanged = true;
      }
      if (machineChanged) {
        ++changes.machinesChanged;
        changedMachine[pair.now] = true;
      }
    }
    // The stable sort keeps first-seen order among transitions of one row with equal machine
    // counts.
    std::stable_sort(changes.transitions.begin(), changes.transitions.end(),
                     [](const Transition &x, const Transition &y) {
                       return x.row != y.row ? x.row < y.row
                                             : x.machines.size() > y.machines.size();
                     });

    // Per platform in both: the answers that appeared and disappeared.
    if (before.probes[k].given && now.probes[k].given) {
      // Only when both collections carry the probe; otherwise there are no per-platform answers to
      // compare.
      const AnswerCounts earlier =
          answerCounts(before.probes[k], since.beforeIds[k], platforms.names.size());
      const AnswerCounts later =
          answerCounts(now.probes[k], since.nowIds[k], platforms.names.size());
      std::map<std::tuple<std::size_t, bool, std::uint32_t>, PlatformAnswer> answers;
      // Each side's answers are indexed against its own id table, which is why each call is given
      // that side's ids.
      addOnlyIn(later, earlier, true, since.nowIds[k], answers);
      addOnlyIn(earlier, later, false, since.beforeIds[k], answers);
      for (auto &[where, answer] : answers) {
        std::stable_sort(answer.platforms.begin(), answer.platforms.end(),
                         [](const auto &x, const auto &y) { return x.second > y.second; });
        changes.platformAnswers.push_back(std::move(answer));
      }
      // The map already put appeared before disappeared within each row; this reorders each of
      // those groups by reports, most first.
      std::stable_sort(changes.platformAnswers.begin(), changes.platformAnswers.end(),
                       [](const PlatformAnswer &x, const PlatformAnswer &y) {
                         if (x.row != y.row) {
                           return x.row < y.row;
                         }
                         return x.appeared != y.appeared ? x.appeared : x.reports > y.reports;
                       });
    }
    // Sized to the larger row count, which covers every row a transition or platform answer can
    // name.
    std::vector<bool> rowChanged(since.beforeIds[k].size());
    for (const Transition &transition : changes.transitions) {
      rowChanged[transition.row] = true;
    }
    for (const PlatformAnswer &answer : changes.platformAnswers) {
      rowChanged[answer.row] = true;
    }
    changes.rowsChanged =
        static_cast<std::size_t>(std::count(rowChanged.begin(), rowChanged.end(), true));
  }
  // A machine changed in several probes is counted once.
  since.machinesChanged =
      static_cast<std::size_t>(std::count(changedMachine.begin(), changedMachine.end(), true));
  // An updated machine is listed here even when none of its answers or reports changed.
  for (const MachinePair &pair : since.both) {
    if (changedMachine[pair.now] ||
        before.machines[pair.before].platform != now.machines[pair.now].platform) {
      since.changedMachines.push_back(pair);
    }
  }

  // Platforms gone and new.
  const std::vector<std::size_t> earlier = platformReports(before, platforms.names.size());
  const std::vector<std::size_t> later = platformReports(now, platforms.names.size());
  // A platform with reports on both sides, or on neither, is in neither list.
  for (std::uint32_t p = 0; p < platforms.names.size(); ++p) {
    if (earlier[p] > 0 && later[p] == 0) {
      since.platformsGone.push_back({p, earlier[p]});
    } else if (later[p] > 0 && earlier[p] == 0) {
      since.platformsNew.push_back({p, later[p]});
    }
  }
  // Ties in report count fall back to comparing the three name parts in order.
  const auto mostFirst = [&platforms](const PlatformReports &x, const PlatformReports &y) {
    if (x.reports != y.reports) {
      return x.reports > y.reports;
    }
    return platforms.names[x.platform] < platforms.names[y.platform];
  };
  std::sort(since.platformsGone.begin(), since.platformsGone.end(), mostFirst);
  std::sort(since.platformsNew.begin(), since.platformsNew.end(), mostFirst);
  return since;
}

// An empty build leaves the computer name alone, with no trailing space.
std::string machineName(const CollectedMachine &machine) {
  return machine.build.empty() ? machine.computer : machine.computer + " " + machine.build;
}

// The three name parts joined by single spaces; platform must index platforms.names.
std::string platformName(const PlatformTable &platforms, std::uint32_t platform) {
  const std::array<std::string, 3> &names = platforms.names[platform];
  return names[0] + " " + names[1] + " " + names[2];
}
