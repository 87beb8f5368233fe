/*
 * Reads a varnek-compare result from a stream as nlohmann/json SAX events, keeping only what the
 * comparison needs and checking the result's shape as it goes. Reader keeps a stack of Frames, and
 * each value's Place comes from its parent's Place and the last key, so unknown keys and
 * everything under them are passed over. Texts and numbers fill a pending probe, the current
 * answer and the current member's facts; closing a member, answer, row or probe checks what was
 * gathered and commits it to the Collection, where one machine is shared across probes by its
 * computer and build. The first failure is kept with its location, and readBaseline turns parse
 * failures into an "empty", "cut short" or "not JSON" message.
 */
#include "baseline.h"

#include "about.h"
#include "printable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using Json = nlohmann::json;

// A format text is this prefix followed by one digit from oldestFormat to newestFormat; from
// format 2 on, members carry the system facts.
constexpr std::string_view formatPrefix = "varnek-compare ";

// A result is nested 9 deep (a platform's tally); anything much deeper is not one.
constexpr std::size_t depthLimit = 16;

// Where a value stands in a result, as far as the reading cares.
enum class Place {
  // The root object; only its "format" and "probes" are read.
  top,
  format,
  probes,
  probe,
  probeName,
  columns,
  column,
  // Each column's cells: one answer index per row, pointing into that row's answers.
  cells,
  cell,
  members,
  member,
  // A member's key that is one of factKeys; fact_ says which one.
  memberFact,
  rows,
  row,
  rowKey,
  answers,
  answer,
  answerState,
  answerCell,
  answerLine,
  other,  // not read: its value, whatever it is, is passed over
};

// The member's facts that name its machine and its platform.
enum Fact {
  computer,
  windowsVersion,
  architecture,
  build,
  system,
  systemName,
  systemVersion,
  displayVersion,
  wineVersion,
  nativeArchitecture,
  processArchitecture,
  factCount
};
// Must list the keys in the order of the Fact enumerators, because placeOfNext turns a key's
// position here into an index into facts_.
constexpr std::array<std::string_view, factCount> factKeys = {
    "computer",    "windowsVersion",     "architecture",       "build",
    "system",      "systemName",         "systemVersion",      "displayVersion",
    "wineVersion", "nativeArchitecture", "processArchitecture"};

// One per open object or list, the top object first; the names join into the locations that
// messages give.
struct Frame {
  Place place;
  std::string name;       // "probes", "[3]": how a location names it
  std::size_t items = 0;  // an array's items so far
};

struct PendingAnswer {
  std::string state;
  std::string cell;
  std::string line;
  // Set only when the key holds a text: a null cell or line leaves it false, so a present answer
  // with a null cell or line is refused.
  bool hasCell = false;
  bool hasLine = false;
};

struct PendingProbe {
  std::string name;
  std::vector<std::string> keys;  // per row
  std::vector<std::vector<CollectedAnswer>> answers;
  std::vector<CollectedColumn> columns;
  // Pairs an index into the collection's machines with the column the member was in; endProbe
  // turns these into each machine's first column.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> machineColumns;  // machine, column
  std::size_t reports = 0;
};

// The reader's SAX handler: nlohmann/json calls it for each value as it
// reads, and it keeps what the comparison needs and passes over the rest.
class Reader {
 public:
  // Keeps references to both; they are filled while parsing and must outlive the Reader.
  Reader(PlatformTable &platforms, Collection &collection)
      : platforms_(platforms), collection_(collection) {}

  std::string error;  // set where a value is not what a result holds there

  // Each callback returns false to stop the parse. Only a non-negative integer passes its value
  // on, since only it can be a cell index; negative and fractional numbers reach scalar without a
  // value and fail at a cell.
  bool null() { return scalar("null", nullptr); }
  bool boolean(bool /*value*/) { return scalar("true or false", nullptr); }
  bool number_integer(Json::number_integer_t /*value*/) { return scalar("a number", nullptr); }
  bool number_unsigned(Json::number_unsigned_t value) { return scalar("a number", &value); }
  bool number_float(Json::number_float_t /*value*/, const std::string & /*text*/) {
    return scalar("a number", nullptr);
  }
  bool string(std::string &value) { return text(value); }
  bool binary(Json::binary_t & /*value*/) { return scalar("binary data", nullptr); }

  bool start_object(std::size_t /*elements*/) { return open(true); }
  bool end_object() { return close(); }
  bool start_array(std::size_t /*elements*/) { return open(false); }
  bool end_array() { return close(); }

  // placeOfNext reads key_ for the value that follows it; under a list the key is stale, but list
  // parents ignore it.
  bool key(std::string &key) {
    key_.swap(key);  // the lexer empties its text before it reads the next
    return true;
  }

  // Stops the parse and keeps the byte position and message, which readBaseline uses to tell a
  // cut-short text from other JSON faults.
  bool parse_error(std::size_t position, const std::string & /*lastToken*/,
                   const nlohmann::detail::exception &exception) {
    errorPosition = position;
    parseMessage = exception.what();
    return false;
  }

  std::size_t errorPosition = 0;
  std::string parseMessage;  // nlohmann/json's, where the text is no JSON

  // After the whole text: whether it was a result.
  bool finish() {
    // Runs only after a parse that returned true; "{}" fails here, as does a top object whose
    // probes never came.
    if (format_.empty()) {
      return fail("not a varnek-compare result: no \"format\": \"varnek-compare N\"");
    }
    if (!sawProbes_) {
      return fail("not a varnek-compare result: no \"probes\"");
    }
    return true;
  }

 private:
  // Keeps only the first message, so a later failure cannot replace the one that stopped the
  // parse; returns false for the callback to pass on.
  bool fail(std::string message) {
    if (error.empty()) {
      error = std::move(message);
    }
    return false;
  }

  // "probes[0].columns[3]": where the innermost list or object being read stands.
  std::string path() const {
    // Frame 0, the top, has an empty name; names of object members start with a dot, and a leading
    // dot is dropped: ".probes", "[0]", ".columns", "[3]" give "probes[0].columns[3]".
    std::string at;
    for (std::size_t f = 1; f < frames_.size(); ++f) {
      at += frames_[f].name;
    }
    return at.empty() ? "the top" : at[0] == '.' ? at.substr(1) : at;
  }

  // "probes[0].columns[3].cells[2]": where the value about to be read stands.
  std::string location() const {
    if (frames_.empty()) {
      return "the top";
    }
    const std::string at = path();
    // Directly under the top object the child is ".format", which becomes "format".
    return (at == "the top" ? "" : at) + (frames_.size() == 1 ? child().substr(1) : child());
  }

  // How a location names the value about to be read, after its parent's.
  std::string child() const {
    const Frame &parent = frames_.back();
    // Uses the parent's count before open or a scalar increments it, so the first item is "[0]";
    // keys are cut to 40 printable characters.
    return isArray(parent.place) ? "[" + std::to_string(parent.items) + "]"
                                 : "." + printableExcerpt(key_, 40);
  }

  static bool takesNull(Place place) {
    return place == Place::memberFact || place == Place::answerCell || place == Place::answerLine;
  }

  // What a result holds at a place, as a message names it.
  static const char *expected(Place place) {
    // open compares these texts with "an object" and "a list" to check a value's type, so those
    // two wordings must stay exactly as they are.
    switch (place) {
      case Place::top:
      case Place::probe:
      case Place::column:
      case Place::member:
      case Place::row:
      case Place::answer:
        return "an object";
      case Place::cell:
        return "an answer's index (a whole number)";
      case Place::memberFact:
      case Place::answerCell:
      case Place::answerLine:
        return "a text or null";
      case Place::format:
      case Place::probeName:
      case Place::rowKey:
      case Place::answerState:
        return "a text";
      default:
        return isArray(place) ? "a list" : "anything";
    }
  }

  static bool isArray(Place place) {
    return place == Place::probes || place == Place::columns || place == Place::cells ||
           place == Place::members || place == Place::rows || place == Place::answers;
  }

  // The place of the value about to be read, from its parent and its key.
  Place placeOfNext() {
    // Children of other, and of any place without a case, are other, so an unknown subtree is
    // skipped whatever it holds. Under a member this also sets fact_.
    if (frames_.empty()) {
      return Place::top;
    }
    const Frame &parent = frames_.back();
    switch (parent.place) {
      case Place::top:
        return key_ == "format" ? Place::format : key_ == "probes" ? Place::probes : Place::other;
      case Place::probes:
        return Place::probe;
      case Place::probe:
        return key_ == "probe"     ? Place::probeName
               : key_ == "columns" ? Place::columns
               : key_ == "rows"    ? Place::rows
                                   : Place::other;
      case Place::columns:
        return Place::column;
      case Place::column:
        return key_ == "cells" ? Place::cells : key_ == "members" ? Place::members : Place::other;
      case Place::cells:
        return Place::cell;
      case Place::members:
        return Place::member;
      case Place::member:
        for (std::size_t f = 0; f < factCount; ++f) {
          if (key_ == factKeys[f]) {
            fact_ = f;
            return Place::memberFact;
          }
        }
        return Place::other;
      case Place::rows:
        return Place::row;
      case Place::row:
        return key_ == "key" ? Place::rowKey : key_ == "answers" ? Place::answers : Place::other;
      case Place::answers:
        return Place::answer;
      case Place::answer:
        return key_ == "state"  ? Place::answerState
               : key_ == "cell" ? Place::answerCell
               : key_ == "line" ? Place::answerLine
                                : Place::other;
      default:
        return Place::other;
    }
  }

  bool wrongType(const std::string &found, const char *wanted) {
    return fail(location() + ": " + found + " where " + wanted + " belongs");
  }

  bool open(bool isObject) {
    // Checked before the push, so no more than depthLimit frames are ever open.
    if (frames_.size() >= depthLimit) {
      return fail(location() + ": nested deeper than any varnek-compare result");
    }
    const Place place = placeOfNext();
    if (place == Place::top && !isObject) {
      return fail("not a varnek-compare result: the JSON is a list, not an object");
    }
    const char *wanted = expected(place);
    // A place that is read must hold its own type; other accepts either type.
    if (place != Place::other && wanted != std::string_view(isObject ? "an object" : "a list")) {
      return wrongType(isObject ? "an object" : "a list", wanted);
    }
    // Named before items is incremented, so the name carries the item's own index.
    std::string name = frames_.empty() ? std::string() : child();
    if (!frames_.empty()) {
      ++frames_.back().items;
    }
    switch (place) {
      case Place::probes:
        // "format" must come before "probes" in the top object, because endMember needs
        // systemFacts_ while members are read.
        if (format_.empty()) {
          return fail(
              "not a varnek-compare result: no \"format\": \"varnek-compare N\" before its "
              "\"probes\"");
        }
        sawProbes_ = true;
        break;
      case Place::probe:
        // Each probe, member, row and answer starts from empty state; a row adds its key and its
        // answer list together, keeping both indexed by row.
        probe_ = PendingProbe();
        break;
      case Place::column:
        probe_.columns.emplace_back();
        break;
      case Place::member:
        facts_ = {};
        break;
      case Place::row:
        probe_.keys.emplace_back();
        probe_.answers.emplace_back();
        break;
      case Place::answer:
        answer_ = PendingAnswer();
        break;
      default:
        break;
    }
    frames_.push_back({place, std::move(name), 0});
    return true;
  }

  bool close() {
    // The path is taken before the pop, so it names the closing value itself; for other it is not
    // needed.
    const Place place = frames_.back().place;
    const std::string at = place == Place::other ? std::string() : path();
    frames_.pop_back();
    switch (place) {
      case Place::member:
        return endMember();
      case Place::answer:
        return endAnswer(at);
      case Place::row:
        // A row must end with at least one answer; only then does the result stay true, since fail
        // returns false.
        return !probe_.answers.back().empty() || fail(at + ": a row without answers");
      case Place::probe:
        return endProbe(at);
      default:
        return true;
    }
  }

  // A number, true, false or null (`number` only for whole numbers from 0).
  bool scalar(const char *what, const Json::number_unsigned_t *number) {
    if (frames_.empty()) {
      return fail("not a varnek-compare result: the JSON is " + std::string(what) +
                  ", not an object");
    }
    const Place place = placeOfNext();
    const bool isNull = std::string_view(what) == "null";
    // At a cell, only a non-negative integer within the uint32 range is taken; a larger one is
    // refused.
    if (place == Place::cell && number != nullptr) {
      if (*number > std::numeric_limits<std::uint32_t>::max()) {
        return fail(location() + ": " + std::to_string(*number) + " is no answer's index");
      }
      probe_.columns.back().cells.push_back(static_cast<std::uint32_t>(*number));
    } else if (place != Place::other && !(isNull && takesNull(place))) {
      return wrongType(what, expected(place));
    }
    // Counted for the index of the next list item.
    ++frames_.back().items;
    return true;
  }

  bool text(std::string &value) {
    if (frames_.empty()) {
      return fail("not a varnek-compare result: the JSON is a text, not an object");
    }
    switch (placeOfNext()) {
      case Place::format:
        if (!readFormat(value)) {
          return false;
        }
        break;
      case Place::probeName:
        probe_.name = std::move(value);
        break;
      case Place::memberFact:
        facts_[fact_] = std::move(value);
        break;
      case Place::rowKey:
        probe_.keys.back() = std::move(value);
        break;
      case Place::answerState:
        answer_.state = std::move(value);
        break;
      case Place::answerCell:
        answer_.cell = std::move(value);
        answer_.hasCell = true;
        break;
      case Place::answerLine:
        answer_.line = std::move(value);
        answer_.hasLine = true;
        break;
      case Place::other:
        break;
      default:
        // A text at a list, object or cell place.
        return wrongType("a text", expected(placeOfNext()));
    }
    ++frames_.back().items;
    return true;
  }

  bool readFormat(const std::string &value) {
    const std::string shown = "\"" + printableExcerpt(value, 60) + "\"";
    // "varnek-compare 2" passes the prefix and leaves "2"; "varnek-compare 10" leaves two
    // characters and is refused.
    if (value.compare(0, formatPrefix.size(), formatPrefix) != 0) {
      return fail("not a varnek-compare result: its \"format\" is " + shown);
    }
    const std::string number = value.substr(formatPrefix.size());
    const bool known =
        number.size() == 1 && number[0] >= '0' + oldestFormat && number[0] <= '0' + newestFormat;
    if (!known) {
      return fail("written in format " + shown + ", which this varnek-compare cannot read (it " +
                  "reads formats " + std::to_string(oldestFormat) +
                  (newestFormat == oldestFormat + 1 ? " and " : " to ") +
                  std::to_string(newestFormat) + ")");
    }
    format_ = value;
    // Formats 2 and later carry the system facts; in format 1, endMember ignores them even if
    // present.
    systemFacts_ = number[0] - '0' >= 2;
    // hasSystemFacts later reads the format from the collection.
    collection_.format = value;
    return true;
  }

  bool endMember() {
    // The About holds only the facts named in factKeys: no code pages, update revision, edition or
    // exit statuses.
    About about;
    about.computer = facts_[computer];
    about.windowsVersion = facts_[windowsVersion];
    about.architecture = facts_[architecture];
    about.build = facts_[build];
    if (systemFacts_) {
      about.system = facts_[system];
      about.systemName = facts_[systemName];
      // Written with its update build revision: the version as the label gives it.
      about.systemVersion = facts_[systemVersion];
      about.displayVersion = facts_[displayVersion];
      about.wineVersion = facts_[wineVersion];
      about.nativeArchitecture = facts_[nativeArchitecture];
      about.processArchitecture = facts_[processArchitecture];
    }
    // Each column counts its members per platform id, in the order the platforms first appear in
    // that column.
    const std::uint32_t platform = platformOf(platforms_, &about);
    CollectedColumn &column = probe_.columns.back();
    auto &counts = column.platformCounts;
    const auto at = std::find_if(counts.begin(), counts.end(),
                                 [platform](const auto &count) { return count.first == platform; });
    if (at == counts.end()) {
      counts.emplace_back(platform, 1);
    } else {
      ++at->second;
    }
    ++probe_.reports;
    // A member without a computer counts in its column's platform tally and in the report total,
    // but belongs to no machine.
    if (about.computer.empty()) {
      return true;  // no machine to follow: its platform is all that is known
    }
    // The same computer and build make one machine across all probes, and its platform is that of
    // its first member.
    const auto known = machines_.emplace(machineKey(about.computer, about.build),
                                         static_cast<std::uint32_t>(collection_.machines.size()));
    if (known.second) {
      CollectedMachine machine;
      machine.computer = about.computer;
      machine.build = about.build;
      machine.platform = platform;
      collection_.machines.push_back(std::move(machine));
    }
    // The member belongs to the column opened last.
    probe_.machineColumns.emplace_back(known.first->second,
                                       static_cast<std::uint32_t>(probe_.columns.size() - 1));
    return true;
  }

  bool endAnswer(const std::string &at) {
    CollectedAnswer answer;
    const std::string shown = "\"" + printableExcerpt(answer_.state, 40) + "\"";
    // A present answer needs both cell and line as texts; "cut off" and "missing" keep an answer
    // with present false and empty texts. Any other state, or none at all, is refused.
    if (answer_.state == "present") {
      if (!answer_.hasCell || !answer_.hasLine) {
        return fail(at + ": a present answer without its \"cell\" and \"line\"");
      }
      answer.present = true;
      answer.line = std::move(answer_.line);
      answer.cell = std::move(answer_.cell);
    } else if (answer_.state != "cut off" && answer_.state != "missing") {
      return fail(at + ": an answer whose \"state\" is " + shown +
                  ", not \"present\", \"cut off\" or \"missing\"");
    }
    probe_.answers.back().push_back(std::move(answer));
    return true;
  }

  bool endProbe(const std::string &at) {
    ReportKind kind = ReportKind::varnek1;
    bool known = false;
    // The name must equal a kind's name, and each kind may be given only once.
    for (const ReportKind each : allKinds) {
      if (probe_.name == kindName(each)) {
        kind = each;
        known = true;
      }
    }
    if (!known) {
      return fail(at + ": \"probe\" names no probe (varnek1, varnek2 or varnek2w)");
    }
    CollectedProbe &probe = collection_.probes[static_cast<std::size_t>(kind)];
    if (probe.given) {
      return fail(at + ": " + probe_.name + " a second time");
    }
    const std::vector<RowLabel> labels = rowLabels(kind);
    // Rows must match rowLabels(kind) in count and in order, key by key.
    if (probe_.keys.size() != labels.size()) {
      return fail(at + ": " + std::to_string(probe_.keys.size()) + " rows, where " + probe_.name +
                  " has " + std::to_string(labels.size()));
    }
    for (std::size_t r = 0; r < labels.size(); ++r) {
      if (probe_.keys[r] != labels[r].key) {
        return fail(at + ".rows[" + std::to_string(r) + "]: the key \"" +
                    printableExcerpt(probe_.keys[r], 40) + "\", where " + probe_.name + " has \"" +
                    labels[r].key + "\"");
      }
    }
    // Each column needs one cell per row, and each cell must index an answer of that row.
    for (std::size_t c = 0; c < probe_.columns.size(); ++c) {
      const std::vector<std::uint32_t> &cells = probe_.columns[c].cells;
      const std::string column = at + ".columns[" + std::to_string(c) + "]";
      if (cells.size() != labels.size()) {
        return fail(column + ": " + std::to_string(cells.size()) + " cells for " +
                    std::to_string(labels.size()) + " rows");
      }
      for (std::size_t r = 0; r < cells.size(); ++r) {
        if (cells[r] >= probe_.answers[r].size()) {
          return fail(column + ".cells[" + std::to_string(r) + "]: " + std::to_string(cells[r]) +
                      " is no answer of row " + labels[r].key + ", which has " +
                      std::to_string(probe_.answers[r].size()));
        }
      }
    }
    // For this probe, a machine keeps the smallest column it appeared in.
    for (const auto &[machine, column] : probe_.machineColumns) {
      std::uint32_t &first = collection_.machines[machine].column[static_cast<std::size_t>(kind)];
      first = std::min(first, column);
    }
    // Only after every check does the probe reach the collection; probe_ is then reset for the
    // next probe.
    probe.given = true;
    probe.reports = probe_.reports;
    probe.answers = std::move(probe_.answers);
    probe.columns = std::move(probe_.columns);
    collection_.reports += probe_.reports;
    probe_ = PendingProbe();
    return true;
  }

  PlatformTable &platforms_;
  Collection &collection_;
  std::vector<Frame> frames_;
  std::string key_;
  std::string format_;
  bool systemFacts_ = false;
  bool sawProbes_ = false;
  PendingProbe probe_;
  PendingAnswer answer_;
  std::array<std::string, factCount> facts_;
  std::size_t fact_ = 0;
  // Maps machineKey to an index into the collection's machines, over the whole result.
  std::unordered_map<std::string, std::uint32_t> machines_;
};

// nlohmann/json's message without its prefix: "line 1, column 5: syntax error ...".
std::string parseMessage(const std::string &what) {
  // Drops everything up to and including the marker; a message without it is kept whole. Either
  // way, it is cut to 200 printable characters.
  const std::string marker = "parse error at ";
  const std::size_t at = what.find(marker);
  return printableExcerpt(at == std::string::npos ? what : what.substr(at + marker.size()), 200);
}

}  // namespace

// A newline separates the parts, so "AB" with "C" and "A" with "BC" give different keys, as long
// as the computer name holds no newline.
std::string machineKey(const std::string &computer, const std::string &build) {
  return computer + '\n' + build;
}

// Keeps the four facts that endMember reads from a format-1 result and drops the system facts.
About formatOneFacts(const About &about) {
  About kept;
  kept.computer = about.computer;
  kept.windowsVersion = about.windowsVersion;
  kept.architecture = about.architecture;
  kept.build = about.build;
  return kept;
}

bool hasSystemFacts(const Collection &collection) {
  // Only exactly "varnek-compare 1" lacks system facts; any other format text counts as having
  // them.
  return collection.format != std::string(formatPrefix) + "1";
}

bool readBaseline(std::istream &in, PlatformTable &platforms, Collection &collection,
                  std::string &error) {
  // The collection starts empty; on failure it may still hold what was read before the fault.
  collection = Collection();
  // Its length tells a result cut short from one with a fault inside.
  std::streamoff length = -1;
  // A stream that cannot seek leaves length at -1; clear() resets the failure so parsing can still
  // start from the current position.
  if (in.seekg(0, std::ios::end)) {
    length = in.tellg();
    in.seekg(0, std::ios::beg);
  }
  in.clear();
  // A stream known to be empty is reported as such, not as a JSON fault.
  if (length == 0) {
    error = "empty: not JSON";
    return false;
  }
  Reader reader(platforms, collection);
  const bool read = Json::sax_parse(in, &reader);
  // Success needs both a full parse and finish's check for format and probes.
  if (read && reader.finish()) {
    return true;
  }
  // The reader's own message comes first, then a stream read failure. A parse fault past the known
  // length or at the end of input counts as cut short, as with "{\"format\"". Anything else is not
  // JSON.
  if (!reader.error.empty()) {
    error = reader.error;
  } else if (in.bad()) {
    error = "cannot be read";
  } else if ((length >= 0 && static_cast<std::streamoff>(reader.errorPosition) > length) ||
             reader.parseMessage.find("unexpected end of input") != std::string::npos) {
    error = "cut short: the JSON ends before it is complete (" + parseMessage(reader.parseMessage) +
            ")";
  } else {
    error = "not JSON: " + parseMessage(reader.parseMessage);
  }
  return false;
}
