/*
 * Reads a probe's report by matching its lines, in order, against a fixed shape for each
 * ReportKind: a list of expected lines, each with one or more printf-like forms and the row it
 * feeds. splitLines turns the bytes into line views. recognise then runs readAs once for every
 * kind and keeps the answers of each kind the text fits. When no kind fits, it builds the error
 * from the readings that got furthest. The shapes are built once, on the first call to shapeOf,
 * and rowLabels and every reading share them.
 */
#include "report.h"

#include "printable.h"

#include <algorithm>
#include <array>

namespace {

// One form a line may take, in the probe's own printf notation: %d and %ld
// (signed decimal), %u and %lu (unsigned decimal), %08lX (eight upper-case hex
// digits), %s (the rest of the line). A line without conversions can name the
// short text its cell shows.
struct LineForm {
  // fitLine matches the format literally, character by character, and reads each conversion by its
  // last letter. fixedCell is the cell shown when the form holds no conversion, such as "SEH" for
  // the line "Got SEH".
  std::string format;
  std::string fixedCell;
};

// The line a report holds at one place, and the row it belongs to (-1: none).
// Only the lines that carry a row's answer are compared; the others only
// tell, in a report cut short, that the run stopped inside that row.
struct ExpectedLine {
  // Forms are tried in order and the first one that fits wins, so a line has more than one form
  // only where the probe can print different things there.
  std::vector<LineForm> forms;
  int row;
  bool isAnswer;
};

struct Shape {
  std::vector<ExpectedLine> lines;
  std::vector<RowLabel> rows;
};

// The case labels varnek1 prints, in its order.
const char *const handleLabels[] = {"NULL", "GetColorSpace(hdc)", "(HCOLORSPACE)1"};
const char *const bufferLabels[] = {"NULL", "&log", "(LPLOGCOLORSPACE)1"};
const char *const sizeLabels[] = {"0", "4", "sizeof(LOGCOLORSPACE)", "sizeof(LOGCOLORSPACE) + 1",
                                  "sizeof(LOGCOLORSPACE) + 100"};

// Builds 3 × 3 × 5 = 45 rows, one per case, after one leading line. Each row owns three lines
// (separator, header and answer), so a complete report has 1 + 45 × 3 = 136 lines. k varies
// fastest, so case [1,2,3] is row 1×15 + 2×5 + 3 = 28.
Shape varnek1Shape() {
  Shape shape;
  shape.lines.push_back({{{"sizeof(LOGCOLORSPACE): 328", "328"}}, -1, false});
  int row = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 5; ++k, ++row) {
        // Appended piece by piece, as GCC 12 at C++20 warns falsely (-Wrestrict)
        // of "[" + std::string.
        std::string indices = "[";
        indices.append(std::to_string(i)).append(",").append(std::to_string(j)).append(",");
        indices.append(std::to_string(k)).append("]");
        std::string labels = handleLabels[i];
        labels.append(", ").append(bufferLabels[j]).append(", ").append(sizeLabels[k]);
        shape.rows.push_back({indices, labels});
        shape.lines.push_back({{{"---", ""}}, row, false});
        std::string header = "#";
        header.append(indices).append(":GetLogColorSpace(").append(labels).append("):");
        shape.lines.push_back({{{header, ""}}, row, false});
        shape.lines.push_back(
            {{{"ret:%d, LastError:%ld, log.lcsSize:%ld", ""}, {"Got SEH", "SEH"}}, row, true});
      }
    }
  }
  return shape;
}

// Every line except the two "---" separators is an answer line with a row of its own: 5 rows, then
// 10 for each record, giving 25 rows on 27 lines. recordSize is both the literal on the second
// line and its cell, so the two varnek2 shapes differ only there, and a report cut before that
// line fits both.
Shape varnek2Shape(const char *recordSize) {
  static const char *const fields[] = {"lcsSignature", "lcsVersion",    "lcsSize",
                                       "lcsCSType",    "lcsIntent",     "lcsEndpoints",
                                       "lcsGammaRed",  "lcsGammaGreen", "lcsGammaBlue"};
  Shape shape;
  const auto add = [&shape](const std::string &key, const LineForm &form) {
    shape.lines.push_back({{form}, static_cast<int>(shape.rows.size()), true});
    shape.rows.push_back({key, ""});
  };
  add("type", {"type: %lu", ""});
  add("sizeof(LOGCOLORSPACE)", {std::string("sizeof(LOGCOLORSPACE): ") + recordSize, recordSize});
  add("ret1, err1, lcs1.lcsSize", {"ret1:%d, err1:%ld, lcs1.lcsSize:%ld", ""});
  add("ret2, err2, lcs2.lcsSize", {"ret2:%d, err2:%ld, lcs2.lcsSize:%ld", ""});
  add("compare", {"compare:%d", ""});
  for (const char *record : {"lcs1", "lcs2"}) {
    shape.lines.push_back({{{"---", ""}}, -1, false});
    for (const char *field : fields) {
      const std::string key = std::string(record) + "." + field;
      add(key, {key + ": %08lX", ""});
    }
    add(std::string(record) + ".lcsFilename", {std::string(record) + ".lcsFilename: %s", ""});
  }
  return shape;
}

const Shape &shapeOf(ReportKind kind) {
  // Built on the first call, in ReportKind order, which the index relies on: varnek2 expects "328"
  // on its second line and varnek2w expects "588".
  static const Shape shapes[kindCount] = {varnek1Shape(), varnek2Shape("328"), varnek2Shape("588")};
  return shapes[static_cast<std::size_t>(kind)];
}

enum class Fit { whole, beginning, none };

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpperHex(char c) { return isDigit(c) || (c >= 'A' && c <= 'F'); }

// How text fits a line form; `values` gets the text of each conversion.
// Fit::beginning: the text ends where more of the line was due.
Fit fitLine(std::string_view text, std::string_view format, std::vector<std::string_view> &values) {
  values.clear();
  std::size_t at = 0;
  // Literal characters must match exactly. %s takes the rest of the line, %X exactly eight
  // upper-case hex digits, %d an optional minus and then one or more digits, and %u digits only.
  // Text that ends before the format does gives Fit::beginning, and text left over after it gives
  // Fit::none. For "compare:%d", "compare:-3" fits whole with the value "-3", "compare:-" is a
  // beginning, and "compare:x" does not fit.
  for (std::size_t f = 0; f < format.size(); ++f) {
    if (format[f] != '%') {
      if (at == text.size()) {
        return Fit::beginning;
      }
      if (text[at] != format[f]) {
        return Fit::none;
      }
      ++at;
      continue;
    }
    const std::size_t start = at;
    const std::size_t end = format.find_first_of("dusX", f);
    const char conversion = format[end];
    f = end;
    if (conversion == 's') {
      at = text.size();
    } else if (conversion == 'X') {
      while (at < text.size() && at - start < 8 && isUpperHex(text[at])) {
        ++at;
      }
      if (at - start < 8) {
        return at == text.size() ? Fit::beginning : Fit::none;
      }
    } else {
      if (conversion == 'd' && at < text.size() && text[at] == '-') {
        ++at;
      }
      const std::size_t digits = at;
      while (at < text.size() && isDigit(text[at])) {
        ++at;
      }
      if (at == digits) {
        return at == text.size() ? Fit::beginning : Fit::none;
      }
    }
    values.push_back(text.substr(start, at - start));
  }
  return at == text.size() ? Fit::whole : Fit::none;
}

// Joins the values with single spaces through printable, quoting each one when the form ends in
// %s; "ret:1, LastError:0, log.lcsSize:328" gives "1 0 328". A form with no conversions gives its
// fixedCell.
std::string cellOf(const LineForm &form, const std::vector<std::string_view> &values) {
  if (values.empty()) {
    return form.fixedCell;
  }
  const bool isText =
      form.format.size() >= 2 && form.format.compare(form.format.size() - 2, 2, "%s") == 0;
  std::string cell;
  for (const std::string_view value : values) {
    if (!cell.empty()) {
      cell += ' ';
    }
    if (isText) cell += '"';
    cell += printable(value);
    if (isText) cell += '"';
  }
  return cell;
}

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

std::string describe(const ExpectedLine &expected) {
  std::string text;
  for (const LineForm &form : expected.forms) {
    text += (text.empty() ? "" : " or ") + quoted(form.format);
  }
  return text;
}

// A report read as one kind: its answers, or where it stops fitting.
struct Reading {
  bool fits = true;
  std::size_t badLine = 0;  // 1-based
  std::string expected;     // what that line should have been
  std::vector<Answer> answers;
};

// Stops at the first line that no form fits, or at a line past the shape's end. A text shorter
// than the shape still fits, and the rows it never reached keep AnswerState::missing. When the
// file has no final line end, its last line may match only its beginning.
Reading readAs(ReportKind kind, const ReportText &text) {
  const Shape &shape = shapeOf(kind);
  Reading reading;
  reading.answers.resize(shape.rows.size());
  const auto stop = [&reading](std::size_t line, std::string expected) {
    reading.fits = false;
    reading.badLine = line + 1;
    reading.expected = std::move(expected);
    return reading;
  };
  std::vector<std::string_view> values;
  for (std::size_t n = 0; n < text.lines.size(); ++n) {
    if (n == shape.lines.size()) {
      return stop(n, "the end of the report");
    }
    const ExpectedLine &expected = shape.lines[n];
    const std::string_view line = text.lines[n];
    const bool cut = text.lastLineCut && n + 1 == text.lines.size();
    const LineForm *matched = nullptr;
    for (const LineForm &form : expected.forms) {
      const Fit fit = fitLine(line, form.format, values);
      if (fit == Fit::whole || (cut && fit == Fit::beginning)) {
        matched = &form;
        break;
      }
    }
    if (matched == nullptr) {
      return stop(n, describe(expected));
    }
    if (expected.row < 0) {
      continue;
    }
    Answer &answer = reading.answers[static_cast<std::size_t>(expected.row)];
    // A cut line marks its row cutOff even when it fits whole, because more digits may have
    // followed. The same holds when the cut line is the row's separator or header, because the run
    // stopped inside that row.
    if (cut) {
      answer.state = AnswerState::cutOff;
      answer.line = std::string(line);
    } else if (expected.isAnswer) {
      answer.state = AnswerState::present;
      answer.line = std::string(line);
      answer.cell = cellOf(*matched, values);
    }
  }
  // Lines past the size limit were never read, so the stop falls one past the last line and
  // notAReport shows "more text" there.
  if (text.tooLong) {
    return stop(text.lines.size(), "the end of the report (the file goes on past 1 MiB)");
  }
  return reading;
}

// The line where the reading that got furthest stopped fitting; it fits no kind.
std::size_t furthestStop(const std::array<Reading, kindCount> &readings) {
  std::size_t furthest = 0;
  for (const Reading &reading : readings) {
    furthest = std::max(furthest, reading.badLine);
  }
  return furthest;
}

std::string notAReport(const ReportText &text, const std::array<Reading, kindCount> &readings) {
  const std::size_t line = furthestStop(readings);
  KindSet kinds = 0;
  std::string expected;
  for (const ReportKind kind : allKinds) {
    const Reading &reading = readings[static_cast<std::size_t>(kind)];
    if (reading.badLine == line) {
      kinds |= kindBit(kind);
      if (expected.find(reading.expected) == std::string::npos) {
        expected += (expected.empty() ? "" : " or ") + reading.expected;
      }
    }
  }
  const std::string found =
      line <= text.lines.size() ? quoted(printableExcerpt(text.lines[line - 1], 60)) : "more text";
  return "line " + std::to_string(line) + ": not a " + kindNames(kinds) + " report: expected " +
         expected + ", found " + found;
}

}  // namespace

const char *kindName(ReportKind kind) {
  switch (kind) {
    case ReportKind::varnek1:
      return "varnek1";
    case ReportKind::varnek2:
      return "varnek2";
    case ReportKind::varnek2w:
      return "varnek2w";
  }
  return "?";
}

// A final piece ending in CR counts as ended even without LF. lastLineCut is set for each line in
// turn, so only the last line's value remains. Trailing empty lines are dropped only when the file
// ends at a line end, so "a\n\n\n" gives the single line "a". Empty bytes give no lines and no
// cut.
ReportText splitLines(std::string_view bytes) {
  ReportText text;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    std::string_view line = bytes.substr(start, end == std::string_view::npos ? end : end - start);
    const bool hasLineEnd = end != std::string_view::npos || line.back() == '\r';
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    text.lines.push_back(line);
    text.lastLineCut = !hasLineEnd;
    start = end == std::string_view::npos ? bytes.size() : end + 1;
  }
  if (!text.lastLineCut) {
    while (!text.lines.empty() && text.lines.back().empty()) {
      text.lines.pop_back();
    }
  }
  return text;
}

std::vector<RowLabel> rowLabels(ReportKind kind) { return shapeOf(kind).rows; }

KindSet kindBit(ReportKind kind) { return 1U << static_cast<unsigned>(kind); }

std::string kindNames(KindSet kinds) {
  std::vector<std::string> names;
  for (const ReportKind kind : allKinds) {
    if ((kinds & kindBit(kind)) != 0) {
      names.emplace_back(kindName(kind));
    }
  }
  std::string text;
  for (std::size_t n = 0; n < names.size(); ++n) {
    text += (n == 0 ? "" : n + 1 == names.size() ? " or " : ", ") + names[n];
  }
  return text;
}

// Every kind is read, fitting or not, so that notAReport can compare where each one stopped.
// Answers are kept only for the kinds that fit; the others keep an empty list.
Recognition recognise(const ReportText &text) {
  std::array<Reading, kindCount> readings;
  Recognition recognition;
  for (const ReportKind kind : allKinds) {
    Reading &reading = readings[static_cast<std::size_t>(kind)];
    reading = readAs(kind, text);
    if (reading.fits) {
      recognition.kinds |= kindBit(kind);
      recognition.answers[static_cast<std::size_t>(kind)] = std::move(reading.answers);
    }
  }
  if (recognition.kinds == 0) {
    recognition.error = notAReport(text, readings);
  }
  return recognition;
}

// A row in state cutOff counts as lacking too. An empty list is not cut short.
bool isCutShort(const std::vector<Answer> &answers) {
  for (const Answer &answer : answers) {
    if (answer.state != AnswerState::present) {
      return true;
    }
  }
  return false;
}

bool isUnwritten(const std::vector<Answer> &answers) {
  for (const Answer &answer : answers) {
    if (answer.state != AnswerState::missing) {
      return false;
    }
  }
  return true;
}
