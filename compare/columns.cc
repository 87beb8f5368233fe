/*
 * Folds reports into shared tables as they come. intern turns a report's answers into per-row
 * indexes, and platformOf gives each system, architecture and build triple one index. addSource
 * records a report's machine and platform for --since, and countReport adds a report to a column's
 * platform counts and code pages. Indexes are positions in vectors that only grow, so earlier ones
 * stay valid.
 */
#include "columns.h"

#include "collection.h"

#include <algorithm>

AnswerTable answerTable(std::size_t rows) {
  AnswerTable table;
  table.rows.resize(rows);
  return table;
}

// An answer is stored only when it is new to its row. All missing answers share one index per row.
// Present and cut-off answers are keyed by line in separate maps, so a line given whole and the
// same text cut off are two answers.
std::vector<std::uint32_t> intern(AnswerTable &table, std::vector<Answer> answers) {
  std::vector<std::uint32_t> cells(answers.size());
  for (std::size_t r = 0; r < answers.size() && r < table.rows.size(); ++r) {
    AnswerTable::Known &known = table.rows[r];
    Answer &answer = answers[r];
    const auto next = static_cast<std::uint32_t>(known.answers.size());
    if (answer.state == AnswerState::missing) {
      if (known.missing == AnswerTable::noAnswerYet) {
        known.missing = next;
        known.answers.push_back(std::move(answer));
      }
      cells[r] = known.missing;
      continue;
    }
    auto &index = answer.state == AnswerState::present ? known.present : known.cutOff;
    const auto found = index.find(answer.line);
    if (found != index.end()) {
      cells[r] = found->second;
      continue;
    }
    known.answers.push_back(std::move(answer));
    // The key is added after the push, so the view refers to the stored line rather than the
    // moved-from one.
    index.emplace(known.answers.back().line, next);
    cells[r] = next;
  }
  return cells;
}

std::uint32_t platformOf(PlatformTable &table, const About *about) {
  // An empty fact reads unknown, so a report without an about file shares a platform only with
  // about files that give none of the three.
  std::array<std::string, 3> names = {"unknown", "unknown", "unknown"};
  if (about != nullptr) {
    const std::array<std::string, 3> facts = {aboutSystem(*about), aboutArchitecture(*about),
                                              about->build};
    for (std::size_t n = 0; n < names.size(); ++n) {
      if (!facts[n].empty()) {
        names[n] = facts[n];
      }
    }
  }
  const std::string key = names[0] + '\n' + names[1] + '\n' + names[2];
  const auto found = table.index.emplace(key, static_cast<std::uint32_t>(table.names.size()));
  if (found.second) {
    table.names.push_back(std::move(names));
  }
  return found.first->second;
}

std::uint32_t addSource(Sources &sources, const About *about) {
  Source source;
  if (about != nullptr) {
    // Without system facts, the machine and platform come from the same reduced facts a format 1
    // result kept, so both collections name them alike.
    const About kept = sources.systemFacts ? *about : formatOneFacts(*about);
    source.computer = kept.computer;
    source.build = kept.build;
    source.platform = platformOf(*sources.platforms, &kept);
  } else {
    source.platform = platformOf(*sources.platforms, nullptr);
  }
  sources.sources.push_back(std::move(source));
  return static_cast<std::uint32_t>(sources.sources.size() - 1);
}

void countReport(Column &column, std::uint32_t platform, const std::string &codePage) {
  ++column.reports;
  auto &counts = column.platformCounts;
  // platformCounts stays sorted by platform index for this binary search; codePages is kept sorted
  // and distinct the same way below.
  const auto at = std::lower_bound(counts.begin(), counts.end(), platform,
                                   [](const std::pair<std::uint32_t, std::size_t> &count,
                                      std::uint32_t p) { return count.first < p; });
  if (at != counts.end() && at->first == platform) {
    ++at->second;
  } else {
    counts.insert(at, {platform, 1});
  }
  const auto page = std::lower_bound(column.codePages.begin(), column.codePages.end(), codePage);
  if (page == column.codePages.end() || *page != codePage) {
    column.codePages.insert(page, codePage);
  }
}
