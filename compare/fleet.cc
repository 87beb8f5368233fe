#include "fleet.h"

#include "about.h"
#include "printable.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace fs = std::filesystem;

namespace {

// With / between folders on every system: a Windows \ before an x would show as \x5C.
std::string shown(const fs::path &path) { return printable(path.generic_u8string()); }

std::string reason(int error) {
  return error != 0 ? ": " + std::generic_category().message(error) : std::string();
}

// At most `limit` bytes, and whether the file goes on; false when it cannot be read.
bool readFile(const fs::path &path, std::size_t limit, std::string &bytes, bool &tooLong,
              std::string &why) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot be opened" + reason(errno);
    return false;
  }
  bytes.clear();
  std::array<char, 1 << 14> chunk{};
  while (bytes.size() <= limit && in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    why = "cannot be read" + reason(errno);
    return false;
  }
  tooLong = bytes.size() > limit;
  if (tooLong) {
    bytes.resize(limit);
  }
  return true;
}

// What a file's name says, as collect.cmd names them: STEM_varnek1.txt,
// STEM_varnek2.txt, STEM_varnek2w.txt and STEM_about.txt.
struct FileName {
  std::string base;     // the name without its extension
  std::string aboutAt;  // where its about file would be; empty when it has no stem
  KindSet kind = 0;     // the probe the name gives
  bool isAbout = false;
};

bool endsWith(const std::string &text, const std::string &end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

FileName nameOf(const fs::path &path) {
  FileName name;
  const std::string file = path.filename().u8string();
  const std::size_t dot = file.rfind('.');
  name.base = dot != std::string::npos && dot > 0 ? file.substr(0, dot) : file;
  const std::string extension = file.substr(name.base.size());
  std::string stem;
  for (const ReportKind kind : allKinds) {
    const std::string suffix = std::string("_") + kindName(kind);
    if (endsWith(name.base, suffix)) {
      name.kind = kindBit(kind);
      stem = name.base.substr(0, name.base.size() - suffix.size());
    }
  }
  name.isAbout = endsWith(name.base, "_about");
  if (name.isAbout) {
    stem = name.base.substr(0, name.base.size() - 6);
  }
  if (!stem.empty()) {
    name.aboutAt = (path.parent_path() / fs::u8path(stem + "_about" + extension)).u8string();
  }
  return name;
}

// Every file below a folder, in name order, but hidden ones (".git", ".DS_Store"),
// each given to `visit` as it is found: a fleet's list of paths is not kept.
// Links to folders are not followed, so that no loop can be.
void walk(const fs::path &folder, const std::function<void(const fs::path &)> &visit,
          std::vector<std::string> &skipped) {
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    entries.push_back(*entry);
  }
  if (error) {
    skipped.push_back(shown(folder) + ": cannot be read" + reason(error.value()));
  }
  std::sort(entries.begin(), entries.end());
  for (const fs::directory_entry &entry : entries) {
    const std::string name = entry.path().filename().u8string();
    if (name.empty() || name[0] == '.') {
      continue;
    }
    // The entry's own type, as the folder listing gives it, spares a look-up per file.
    std::error_code statusError;
    const bool link = entry.is_symlink(statusError);
    if (!link && entry.is_directory(statusError)) {
      walk(entry.path(), visit, skipped);
    } else if (entry.is_regular_file(statusError)) {
      visit(entry.path());
    } else {
      skipped.push_back(shown(entry.path()) + ": not a file (a link to a folder, or a device)");
    }
  }
}

// A report as read, before its column is known, beside its member (at the
// same index: the order in which it came among the inputs).
struct Found {
  std::string aboutAt;
  bool named = false;
};

// A report whose probe its text does not tell yet: cut before its size line.
struct Undecided {
  std::size_t found;
  KindSet kinds;
  std::size_t lines;
  std::array<std::vector<Answer>, kindCount> answers;
};

struct Building {
  std::vector<std::size_t> members;  // indexes into the found reports
  bool cutShort = false;
  std::vector<std::uint32_t> cells;  // its answers, in the probe's answer table
};

struct Collector {
  bool eachApart = false;
  std::deque<Member> *members = nullptr;  // the fleet's: a deque, never copied as it grows
  std::deque<Found> found;
  std::vector<Undecided> undecided;
  std::array<std::vector<Building>, kindCount> columns;
  std::array<AnswerTable, kindCount> answers;
  // Complete reports by their answers: identical reports give the same answers.
  std::array<std::unordered_map<std::string, std::size_t>, kindCount> identical;
  std::unordered_map<std::string, std::shared_ptr<const About>> abouts;  // by path; null: not one
};

void place(Collector &collector, std::size_t found, ReportKind kind, std::vector<Answer> answers) {
  const auto k = static_cast<std::size_t>(kind);
  std::vector<Building> &columns = collector.columns[k];
  const bool cutShort = isCutShort(answers);
  std::vector<std::uint32_t> cells = intern(collector.answers[k], std::move(answers));
  if (!cutShort && !collector.eachApart) {
    const std::string key(reinterpret_cast<const char *>(cells.data()),
                          cells.size() * sizeof cells[0]);
    const auto known = collector.identical[k].emplace(key, columns.size());
    if (!known.second) {
      columns[known.first->second].members.push_back(found);
      return;
    }
  }
  columns.push_back({{found}, cutShort, std::move(cells)});
}

// Reads one file; false when a named file fails the run.
bool take(Collector &collector, const fs::path &path, bool named, std::vector<std::string> &skipped,
          std::string &error) {
  const FileName name = nameOf(path);
  const auto refuse = [&](const std::string &why) {
    if (named) {
      error = shown(path) + ": " + why;
      return false;
    }
    skipped.push_back(shown(path) + ": " + why);
    return true;
  };
  std::string bytes;
  bool tooLong = false;
  std::string why;
  if (!readFile(path, name.isAbout ? aboutSizeLimit : reportSizeLimit, bytes, tooLong, why)) {
    return refuse(why);
  }
  if (name.isAbout) {
    About about;
    if (tooLong || !readAbout(bytes, about)) {
      collector.abouts[path.u8string()] = nullptr;
      return refuse(
          "not an about file: no line gives the computer, the Windows version, the architecture "
          "or the probes' build");
    }
    collector.abouts[path.u8string()] = std::make_shared<const About>(std::move(about));
    return true;
  }
  ReportText text = splitLines(bytes);
  text.tooLong = tooLong;
  Recognition recognition = recognise(text);
  if (recognition.kinds == 0) {
    return refuse(recognition.error);
  }
  Member member;
  member.path = shown(path);
  // collect.cmd's about file sorts before its reports: most are paired at once.
  const auto about = collector.abouts.find(name.aboutAt);
  const bool paired = about != collector.abouts.end();
  if (paired && about->second) {
    member.about = about->second;
    member.label = aboutLabel(*about->second);
  } else {
    member.label = printable(name.base);
  }
  collector.members->push_back(std::move(member));
  collector.found.push_back({paired ? std::string() : name.aboutAt, named});
  const std::size_t index = collector.found.size() - 1;
  // The name settles it when the text fits either way.
  const KindSet kinds = (recognition.kinds & name.kind) != 0 ? name.kind : recognition.kinds;
  for (const ReportKind kind : allKinds) {
    if (kinds == kindBit(kind)) {
      place(collector, index, kind, std::move(recognition.answers[static_cast<std::size_t>(kind)]));
      return true;
    }
  }
  collector.undecided.push_back({index, kinds, text.lines.size(), std::move(recognition.answers)});
  return true;
}

// A report cut before it shows its probe goes with the one probe among those
// it may be that has other reports; with none or several, it cannot be placed.
bool decide(Collector &collector, std::vector<std::string> &skipped, std::string &error) {
  KindSet present = 0;
  for (const ReportKind kind : allKinds) {
    if (!collector.columns[static_cast<std::size_t>(kind)].empty()) {
      present |= kindBit(kind);
    }
  }
  for (Undecided &report : collector.undecided) {
    const KindSet kinds = report.kinds & present;
    bool placed = false;
    for (const ReportKind kind : allKinds) {
      if (kinds == kindBit(kind)) {
        const auto k = static_cast<std::size_t>(kind);
        collector.columns[k].push_back(
            {{report.found}, true, intern(collector.answers[k], std::move(report.answers[k]))});
        placed = true;
      }
    }
    if (placed) {
      continue;
    }
    const Found &found = collector.found[report.found];
    const Member &member = (*collector.members)[report.found];
    const std::string why = "line " + std::to_string(report.lines + 1) +
                            ": the report ends before it shows which probe wrote it (" +
                            kindNames(report.kinds) + ")";
    if (found.named) {
      error = member.path + ": " + why;
      return false;
    }
    skipped.push_back(member.path + ": " + why);
  }
  return true;
}

// The about file beside a report: found among the inputs, or, beside a named
// report, looked for on disk.
void pair(Collector &collector, const Found &found, Member &member) {
  if (found.aboutAt.empty()) {
    return;
  }
  auto known = collector.abouts.find(found.aboutAt);
  if (known == collector.abouts.end() && found.named) {
    std::string bytes;
    bool tooLong = false;
    std::string why;
    About about;
    std::shared_ptr<const About> read;
    if (readFile(fs::u8path(found.aboutAt), aboutSizeLimit, bytes, tooLong, why) && !tooLong &&
        readAbout(bytes, about)) {
      read = std::make_shared<const About>(std::move(about));
    }
    known = collector.abouts.emplace(found.aboutAt, read).first;
  }
  if (known != collector.abouts.end() && known->second) {
    member.about = known->second;
    member.label = aboutLabel(*known->second);
  }
}

// Where each report goes among the others: reports with an about file first,
// in the about files' order; the others after them, in the order they came.
// Each machine's about file is ranked once, so that the sort compares numbers.
std::vector<std::size_t> ranks(const std::deque<Member> &found) {
  std::vector<const About *> abouts;
  std::unordered_set<const About *> seen;
  for (const Member &report : found) {
    if (report.about && seen.insert(report.about.get()).second) {
      abouts.push_back(report.about.get());
    }
  }
  std::vector<AboutOrder> orders;
  orders.reserve(abouts.size());
  for (const About *about : abouts) {
    orders.push_back(aboutOrder(*about));
  }
  std::vector<std::size_t> sorted(abouts.size());
  for (std::size_t n = 0; n < sorted.size(); ++n) {
    sorted[n] = n;
  }
  std::sort(sorted.begin(), sorted.end(), [&orders](std::size_t a, std::size_t b) {
    return compareOrders(orders[a], orders[b]) < 0;
  });
  // About files in the same place of the order share a rank.
  std::unordered_map<const About *, std::size_t> aboutRank;
  std::size_t ranked = 0;
  for (std::size_t n = 0; n < sorted.size(); ++n) {
    if (n > 0 && compareOrders(orders[sorted[n - 1]], orders[sorted[n]]) != 0) {
      ++ranked;
    }
    aboutRank.emplace(abouts[sorted[n]], ranked);
  }
  std::vector<std::pair<std::size_t, std::size_t>> keys;  // rank (past all: none), order
  keys.reserve(found.size());
  for (const Member &report : found) {
    keys.emplace_back(report.about ? aboutRank.at(report.about.get()) : ranked + 1, keys.size());
  }
  std::vector<std::size_t> order(found.size());
  for (std::size_t f = 0; f < order.size(); ++f) {
    order[f] = f;
  }
  std::sort(order.begin(), order.end(),
            [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<std::size_t> rank(found.size());
  for (std::size_t at = 0; at < order.size(); ++at) {
    rank[order[at]] = at;
  }
  return rank;
}

}  // namespace

bool collectFleet(const std::vector<std::string> &inputs, bool eachApart, Fleet &fleet,
                  std::string &error) {
  Collector collector;
  collector.eachApart = eachApart;
  collector.members = &fleet.members;
  for (const ReportKind kind : allKinds) {
    collector.answers[static_cast<std::size_t>(kind)] = answerTable(rowLabels(kind).size());
  }
  std::vector<std::string> &skipped = fleet.skipped;
  for (const std::string &input : inputs) {
    const fs::path path(input);
    std::error_code statusError;
    if (fs::is_directory(path, statusError)) {
      walk(
          path,
          [&](const fs::path &file) {
            (void)take(collector, file, false, skipped, error);  // only a named file fails the run
          },
          skipped);
    } else if (!take(collector, path, true, skipped, error)) {
      return false;
    }
  }
  if (!decide(collector, skipped, error)) {
    return false;
  }
  for (std::size_t f = 0; f < collector.found.size(); ++f) {
    pair(collector, collector.found[f], fleet.members[f]);
  }
  collector.found.clear();
  collector.abouts.clear();  // the reports share the ones they need

  const std::vector<std::size_t> rank = ranks(fleet.members);
  const auto before = [&rank](std::size_t a, std::size_t b) { return rank[a] < rank[b]; };
  for (const ReportKind kind : allKinds) {
    std::vector<Building> &building = collector.columns[static_cast<std::size_t>(kind)];
    for (Building &column : building) {
      std::sort(column.members.begin(), column.members.end(), before);
    }
    std::sort(building.begin(), building.end(), [&before](const Building &a, const Building &b) {
      return before(a.members.front(), b.members.front());
    });
    std::vector<Column> &columns = fleet.columns[static_cast<std::size_t>(kind)];
    // A label two reports share gets " (2)", " (3)"...; the labels stay where they are.
    std::unordered_set<std::string_view> labels;
    for (Building &column : building) {
      Column done;
      done.members.reserve(column.members.size());
      done.cutShort = column.cutShort;
      done.cells = std::move(column.cells);
      for (const std::size_t index : column.members) {
        Member &member = fleet.members[index];
        const std::string label = member.label;
        for (int use = 2; !labels.insert(member.label).second; ++use) {
          member.label = label + " (" + std::to_string(use) + ")";
        }
        if (member.about) {
          member.exitStatus = member.about->exitStatus[static_cast<std::size_t>(kind)];
          member.ansiCodePage = member.about->ansiCodePage;
        }
        done.members.push_back(&member);
        ++fleet.reports;
      }
      columns.push_back(std::move(done));
    }
    fleet.answers[static_cast<std::size_t>(kind)] =
        std::move(collector.answers[static_cast<std::size_t>(kind)]);
  }
  return true;
}
