// The reports of many machines grouped and put in order, as they come, with
// no file access: each comes with its answers and its about file's facts.
// Identical reports of a probe share a column (one column per report where
// asked); a report cut short has a column of its own; columns and their
// members come in the order of the about files (Windows versions first),
// then in the order the reports came; a report cut before it shows its probe
// goes with the one probe it may be that has other reports.
#pragma once

#include "about.h"
#include "columns.h"
#include "report.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// An about file as read, with what its reports need of it made once: their
// label, their place in the order and their platform.
struct Facts {
  About about;
  std::string label;
  AboutOrder order;  // points into `about`: a Facts is made in place and never moved
  std::uint32_t platform = 0;
  std::uint32_t source = 0;  // with --since: an index into the grouping's Sources
};
using FactsPointer = std::shared_ptr<const Facts>;

// A report as read.
struct Arrival {
  // As named or found, in UTF-8 with / between folders; made printable only
  // where shown, as few of a fleet's reports are.
  std::string path;
  std::string base;    // its file name without extension: its label where it has no about file
  FactsPointer facts;  // null: it has no about file
  bool named = false;  // named one by one: where it cannot be placed, the run fails
};

// The reports grouped, per probe.
struct Fleet {
  std::array<std::vector<Column>, kindCount> columns;  // per probe, in column order
  std::array<AnswerTable, kindCount> answers;          // per probe: what the columns' cells index
  PlatformTable platforms;                             // what the columns' platform counts index
  // Per probe: whether its columns list their members (see startGrouping).
  std::array<bool, kindCount> membersListed{};
  std::size_t reports = 0;
  std::vector<std::string> skipped;  // files that were not compared, and why
};

// The grouping as reports come; its members are its own.
struct Grouping {
  // Where a report goes among the others: see comesBefore in grouping.cc.
  struct Place {
    const Facts *facts = nullptr;
    std::size_t found = 0;  // the order in which it came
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
  // A report whose probe its text does not tell yet: cut before its size line.
  struct Undecided {
    Arrival arrival;
    std::size_t found = 0;
    KindSet kinds = 0;
    std::size_t lines = 0;
    std::array<std::vector<Answer>, kindCount> answers;
  };

  bool eachApart = false;
  std::size_t memberLimit = 0;
  std::size_t found = 0;  // reports so far
  std::vector<Undecided> undecided;
  std::array<std::vector<Building>, kindCount> columns;
  std::array<AnswerTable, kindCount> answers;
  std::array<std::size_t, kindCount> reports{};  // per probe, placed while it is listing
  std::array<bool, kindCount> listing{};         // until a probe has more than memberLimit
  // Complete reports by their answers: identical reports give the same answers.
  std::array<std::unordered_map<std::string, std::size_t>, kindCount> identical;
  PlatformTable platforms;
  std::uint32_t unknownPlatform = ~std::uint32_t{0};
  Sources *sources = nullptr;                  // with --since
  std::uint32_t noSource = ~std::uint32_t{0};  // of reports without an about file
};

// `eachApart`: one column per report, identical or not. A probe's columns
// list their members while it has at most `memberLimit` reports; past that
// only their counts are kept, so that a fleet's size costs no memory where no
// output lists its reports. `sources`, where given, gets each report's
// machine and platform (--since), and each column the index of its members'.
Grouping startGrouping(bool eachApart, std::size_t memberLimit, Sources *sources);

// An about file's facts, for its reports to share.
FactsPointer factsOf(Grouping &grouping, About about);

// One more report: the probes its text fits (more than one only when it ends
// before it shows which) and its answers for each; `lines`, how many it has.
void addReport(Grouping &grouping, Arrival report, Recognition recognition, std::size_t lines);

// Places the reports whose probe was not told, then puts each probe's columns
// and members in order, a label two of a probe's members share numbered " (2)",
// " (3)"... A report that cannot be placed goes to `fleet.skipped`, with why;
// one named one by one fails the whole run instead: false, and `error` says
// which and why.
bool finishGrouping(Grouping &grouping, Fleet &fleet, std::string &error);
