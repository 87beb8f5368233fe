#include "fleet.h"

#include "about.h"
#include "printable.h"
#include "utf8-path.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <queue>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace fs = std::filesystem;

namespace {

// With / between folders on every system: a Windows \ before an x would show as \x5C.
std::string shown(const fs::path &path) { return printable(genericUtf8Of(path)); }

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
  fs::path lastReport;  // an about file's: the last of its reports' names, STEM_varnek2w.EXT
};

bool endsWith(const std::string &text, const std::string &end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

FileName nameOf(const fs::path &path) {
  FileName name;
  const std::string file = utf8Of(path.filename());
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
    name.aboutAt = utf8Of(path.parent_path() / pathOfUtf8(stem + "_about" + extension));
  }
  if (name.isAbout) {
    name.lastReport = path.parent_path() / pathOfUtf8(stem + "_varnek2w" + extension);
  }
  return name;
}

// What a walk through folders does with what it finds.
struct Walk {
  std::function<void(const fs::path &)> visit;  // each file, as it is found
  std::function<void()> entered;                // a folder, before its files
  std::function<void()> left;                   // a folder, after them all
};

// Every file below a folder, in name order, but hidden ones (".git", ".DS_Store"):
// a fleet's list of paths is not kept. Links to folders are not followed, so
// that no loop can be.
void walk(const fs::path &folder, const Walk &walking, std::vector<std::string> &skipped) {
  walking.entered();
  // Each entry's name and what it is, as the folder listing gives it (which
  // spares a look-up per file), and nothing more: a folder that holds a whole
  // fleet's reports lists tens of thousands.
  enum class Kind { subfolder, file, other };
  std::vector<std::pair<fs::path, Kind>> entries;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    fs::path name = entry->path().filename();
    if (name.empty() || name.native()[0] == '.') {
      continue;
    }
    std::error_code statusError;
    const bool link = entry->is_symlink(statusError);
    const Kind kind = !link && entry->is_directory(statusError) ? Kind::subfolder
                      : entry->is_regular_file(statusError)     ? Kind::file
                                                                : Kind::other;
    entries.emplace_back(std::move(name), kind);
  }
  if (error) {
    skipped.push_back(shown(folder) + ": cannot be read" + reason(error.value()));
  }
  std::sort(entries.begin(), entries.end(),
            [](const auto &a, const auto &b) { return a.first < b.first; });
  for (const auto &[name, kind] : entries) {
    const fs::path path = folder / name;
    if (kind == Kind::subfolder) {
      walk(path, walking, skipped);
    } else if (kind == Kind::file) {
      walking.visit(path);
    } else {
      skipped.push_back(shown(path) + ": not a file (a link to a folder, or a device)");
    }
  }
  walking.left();
}

// An about file as read, with what its reports need of it made once: their
// label, their place in the order and their platform.
struct Facts {
  About about;
  std::string label;
  AboutOrder order;  // points into `about`: a Facts is made in place and never moved
  std::uint32_t platform = 0;
  std::uint32_t source = 0;  // with --since
};
using FactsPointer = std::shared_ptr<const Facts>;

FactsPointer makeFacts(About about, PlatformTable &platforms, Sources *sources) {
  auto facts = std::make_shared<Facts>();
  facts->about = std::move(about);
  facts->label = aboutLabel(facts->about);
  facts->order = aboutOrder(facts->about);
  facts->platform = platformOf(platforms, &facts->about);
  if (sources != nullptr) {
    facts->source = addSource(*sources, &facts->about);
  }
  return facts;
}

// Where a report goes among the others: those with an about file first, in
// the about files' order, then in the order they came among the inputs.
struct Place {
  const Facts *facts = nullptr;
  std::size_t found = 0;
};

bool comesBefore(const Place &a, const Place &b) {
  if ((a.facts != nullptr) != (b.facts != nullptr)) {
    return a.facts != nullptr;
  }
  if (a.facts != nullptr && a.facts != b.facts) {
    const int order = compareOrders(a.facts->order, b.facts->order);
    if (order != 0) {
      return order < 0;
    }
  }
  return a.found < b.found;
}

// A report as read, before its column is known.
struct Arrival {
  std::size_t found = 0;  // the order in which it came among the inputs
  fs::path file;
  std::string base;    // its file name without extension: its label where it has no about file
  FactsPointer facts;  // null: it has no about file
  bool named = false;
};

// A report whose probe its text does not tell yet: cut before its size line.
struct Undecided {
  Arrival arrival;
  KindSet kinds;
  std::size_t lines;
  std::array<std::vector<Answer>, kindCount> answers;
};

struct Listed {
  Member member;
  Place place;
};

struct Building {
  Column column;
  std::vector<Listed> members;  // while its probe's members are listed
  Place first;                  // of its members, the one that comes first
  FactsPointer firstFacts;      // keeps first.facts
};

// An about file found in a folder, and the last name a report of its can have.
struct Remembered {
  fs::path lastReport;
  std::string key;
};
struct LaterLast {
  bool operator()(const Remembered &a, const Remembered &b) const {
    return b.lastReport < a.lastReport;
  }
};

struct Collector {
  bool eachApart = false;
  std::size_t memberLimit = 0;
  std::size_t found = 0;  // reports read so far
  std::vector<Undecided> undecided;
  std::array<std::vector<Building>, kindCount> columns;
  std::array<AnswerTable, kindCount> answers;
  std::array<std::size_t, kindCount> reports{};  // per probe, placed while it is listing
  std::array<bool, kindCount> listing{};         // until a probe has more than memberLimit
  // Complete reports by their answers: identical reports give the same answers.
  std::array<std::unordered_map<std::string, std::size_t>, kindCount> identical;
  PlatformTable *platforms = nullptr;  // the fleet's
  std::uint32_t unknownPlatform = ~std::uint32_t{0};
  Sources *sources = nullptr;                  // with --since
  std::uint32_t noSource = ~std::uint32_t{0};  // of reports without an about file
  // About files by path (null: the file is not one). collect.cmd's about file
  // lies beside its reports and sorts before them ("_about" before
  // "_varnek1"), so the walk forgets one as soon as it passes the last name
  // its reports can have, or leaves the folder: however the reports are laid
  // out, a folder per machine or all in one, the memory they take is that of
  // the few whose reports are still to come, not the fleet's.
  std::unordered_map<std::string, FactsPointer> abouts;
  std::vector<std::priority_queue<Remembered, std::vector<Remembered>, LaterLast>>
      foldersAbouts;  // per folder being walked, the innermost last
};

Member memberOf(const Arrival &report, ReportKind kind) {
  Member member;
  member.path = shown(report.file);
  if (report.facts) {
    const About &about = report.facts->about;
    member.label = report.facts->label;
    member.about = std::shared_ptr<const About>(report.facts, &about);
    member.exitStatus = about.exitStatus[static_cast<std::size_t>(kind)];
  } else {
    member.label = printable(report.base);
  }
  return member;
}

void place(Collector &collector, const Arrival &report, ReportKind kind,
           std::vector<Answer> answers) {
  const auto k = static_cast<std::size_t>(kind);
  std::vector<Building> &columns = collector.columns[k];
  const bool cutShort = isCutShort(answers);
  std::vector<std::uint32_t> cells = intern(collector.answers[k], std::move(answers));
  const Place place{report.facts.get(), report.found};
  Building *column = nullptr;
  if (!cutShort && !collector.eachApart) {
    const std::string key(reinterpret_cast<const char *>(cells.data()),
                          cells.size() * sizeof cells[0]);
    const auto known = collector.identical[k].emplace(key, columns.size());
    if (!known.second) {
      column = &columns[known.first->second];
    }
  }
  if (column == nullptr) {
    columns.emplace_back();
    column = &columns.back();
    column->column.cutShort = cutShort;
    column->column.cells = std::move(cells);
    column->first = place;
    column->firstFacts = report.facts;
  } else if (comesBefore(place, column->first)) {
    column->first = place;
    column->firstFacts = report.facts;
  }
  std::uint32_t platform = collector.unknownPlatform;
  if (report.facts) {
    platform = report.facts->platform;
  } else if (platform == ~std::uint32_t{0}) {
    platform = collector.unknownPlatform = platformOf(*collector.platforms, nullptr);
  }
  static const std::string notRecorded;
  countReport(column->column, platform,
              report.facts ? report.facts->about.ansiCodePage : notRecorded);
  if (collector.sources != nullptr) {
    if (!report.facts && collector.noSource == ~std::uint32_t{0}) {
      collector.noSource = addSource(*collector.sources, nullptr);
    }
    column->column.sources.push_back(report.facts ? report.facts->source : collector.noSource);
  }
  if (!collector.listing[k]) {
    return;
  }
  if (++collector.reports[k] > collector.memberLimit) {
    collector.listing[k] = false;
    for (Building &each : columns) {
      std::vector<Listed>().swap(each.members);
    }
    return;
  }
  column->members.push_back({memberOf(report, kind), place});
}

// The about file at `path`, read from disk where no input gave it.
FactsPointer aboutOnDisk(Collector &collector, const std::string &path) {
  std::string bytes;
  bool tooLong = false;
  std::string why;
  About about;
  FactsPointer facts;
  if (readFile(pathOfUtf8(path), aboutSizeLimit, bytes, tooLong, why) && !tooLong &&
      readAbout(bytes, about)) {
    facts = makeFacts(std::move(about), *collector.platforms, collector.sources);
  }
  collector.abouts.emplace(path, facts);
  return facts;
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
    const bool isAbout = !tooLong && readAbout(bytes, about);
    std::string key = utf8Of(path);
    collector.abouts[key] =
        isAbout ? makeFacts(std::move(about), *collector.platforms, collector.sources) : nullptr;
    if (!named && !collector.foldersAbouts.empty()) {
      collector.foldersAbouts.back().push({name.lastReport, std::move(key)});
    }
    if (!isAbout) {
      return refuse(
          "not an about file: no line gives the computer, the Windows version, the "
          "architecture or the probes' build");
    }
    return true;
  }
  ReportText text = splitLines(bytes);
  text.tooLong = tooLong;
  Recognition recognition = recognise(text);
  if (recognition.kinds == 0) {
    return refuse(recognition.error);
  }
  Arrival report{collector.found++, path, name.base, nullptr, named};
  const auto about = collector.abouts.find(name.aboutAt);
  if (about != collector.abouts.end()) {
    report.facts = about->second;
  } else if (named && !name.aboutAt.empty()) {
    report.facts = aboutOnDisk(collector, name.aboutAt);
  }
  // The name settles it when the text fits either way.
  const KindSet kinds = (recognition.kinds & name.kind) != 0 ? name.kind : recognition.kinds;
  for (const ReportKind kind : allKinds) {
    if (kinds == kindBit(kind)) {
      place(collector, report, kind,
            std::move(recognition.answers[static_cast<std::size_t>(kind)]));
      return true;
    }
  }
  collector.undecided.push_back(
      {std::move(report), kinds, text.lines.size(), std::move(recognition.answers)});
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
        place(collector, report.arrival, kind,
              std::move(report.answers[static_cast<std::size_t>(kind)]));
        placed = true;
      }
    }
    if (placed) {
      continue;
    }
    const std::string why =
        shown(report.arrival.file) + ": line " + std::to_string(report.lines + 1) +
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
void finish(Collector &collector, ReportKind kind, Fleet &fleet) {
  const auto k = static_cast<std::size_t>(kind);
  std::vector<Building> &building = collector.columns[k];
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
      for (int use = 2; !labels.insert(member.label).second; ++use) {
        member.label = label + " (" + std::to_string(use) + ")";
      }
    }
    std::vector<Listed>().swap(each.members);
    fleet.reports += column.reports;
    columns.push_back(std::move(column));
  }
  fleet.membersListed[k] = collector.listing[k];
  fleet.answers[k] = std::move(collector.answers[k]);
}

}  // namespace

bool collectFleet(const std::vector<std::string> &inputs, bool eachApart, std::size_t memberLimit,
                  Sources *sources, Fleet &fleet, std::string &error) {
  Collector collector;
  collector.sources = sources;
  collector.eachApart = eachApart;
  collector.memberLimit = memberLimit;
  collector.platforms = &fleet.platforms;
  for (const ReportKind kind : allKinds) {
    collector.answers[static_cast<std::size_t>(kind)] = answerTable(rowLabels(kind).size());
    collector.listing[static_cast<std::size_t>(kind)] = true;
  }
  std::vector<std::string> &skipped = fleet.skipped;
  const auto visit = [&](const fs::path &file) {
    // The folder's files come in name order: no file from here on is a report
    // of an about file whose reports' last name is passed.
    auto &remembered = collector.foldersAbouts.back();
    while (!remembered.empty() && remembered.top().lastReport < file) {
      collector.abouts.erase(remembered.top().key);
      remembered.pop();
    }
    (void)take(collector, file, false, skipped, error);  // only a named file fails the run
  };
  const auto entered = [&] { collector.foldersAbouts.emplace_back(); };
  const auto left = [&] {
    for (auto &remembered = collector.foldersAbouts.back(); !remembered.empty(); remembered.pop()) {
      collector.abouts.erase(remembered.top().key);
    }
    collector.foldersAbouts.pop_back();
  };
  const Walk walking{visit, entered, left};
  for (const std::string &input : inputs) {
    const fs::path path(input);
    std::error_code statusError;
    if (fs::is_directory(path, statusError)) {
      walk(path, walking, skipped);
    } else if (!take(collector, path, true, skipped, error)) {
      return false;
    }
  }
  if (!decide(collector, skipped, error)) {
    return false;
  }
  collector.abouts.clear();  // the reports share the ones they need
  for (const ReportKind kind : allKinds) {
    finish(collector, kind, fleet);
  }
  return true;
}
