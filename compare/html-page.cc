/*
 * Writes the comparison of many reports as one HTML page, with its style inlined so the page needs
 * no other file. writeHtmlPage drives it: it totals the reports, picks which extra style blocks to
 * add, writes the changes since an earlier result if any, then a summary section holding each
 * probe's groups, then one section per probe and the legends. A probe's section is a table with a
 * column per group of identical reports (writeTable) or, by case, a row per distinct answer
 * (writeByCase). Both share writeNotes, writeMember and the same classes (differ, odd, seh,
 * missing, key) that the style rules key on, and report text passes through htmlEscaped before it
 * reaches the page.
 */
#include "output.h"

#include "architecture-note.h"
#include "code-page-note.h"

#include <cstddef>
#include <string>
#include <vector>

namespace {

// The page is plain ASCII: report text is already printable, and the few
// symbols it uses are character references.
const char *const style = R"(
body { font: 14px/1.35 "DejaVu Sans", "Segoe UI", Arial, sans-serif; margin: 16px 20px; color: #1d1d1d; overflow-wrap: anywhere; }
h1 { font-size: 20px; margin: 0 0 8px; }
h2 { font-size: 17px; margin: 22px 0 4px; }
h3 { font-size: 15px; margin: 12px 0 2px; }
p { margin: 0 0 10px; }
table { border-collapse: collapse; }
th, td { padding: 2px 10px; text-align: left; vertical-align: top; }
table.groups th { font-family: "DejaVu Sans Mono", Consolas, monospace; padding-left: 0; }
td.count { white-space: nowrap; }
ul.members { list-style: none; margin: 0; padding: 0; }
ul.members li { display: inline; }
ul.members li + li::before { content: "; "; }
span.cut, span.exit { color: #b0002a; }
ul.skipped { margin: 0 0 10px; padding-left: 20px; color: #5a5a5a; }
div.scroll { overflow-x: auto; max-width: 100%; border: 1px solid #d5d9df; }
table.comparison th, table.comparison td { white-space: nowrap; border-bottom: 1px solid #e2e2e2; overflow-wrap: normal; }
table.comparison thead th { background: #eceff3; border-bottom: 2px solid #8a93a0; }
th.column { font-family: "DejaVu Sans Mono", Consolas, monospace; }
th.column span { display: block; font-family: "DejaVu Sans", "Segoe UI", Arial, sans-serif; font-weight: normal; font-size: 12px; color: #4a4a4a; }
th.key { position: sticky; left: 0; z-index: 1; background: #ffffff; font-family: "DejaVu Sans Mono", Consolas, monospace; font-weight: normal; box-shadow: 1px 0 0 #c5cad2; }
th.key::before { content: ""; display: inline-block; width: 1.3em; color: #9a4d00; font-weight: bold; }
td.note { color: #5a5a5a; font-size: 12px; }
td.answer { font-family: "DejaVu Sans Mono", Consolas, monospace; }
tr.differ, tr.differ th.key { background: #ffe7a3; }
tr.differ th.key::before { content: "\2260"; }
tr.differ td.odd { background: #f7b955; font-weight: bold; }
td.seh { color: #b0002a; }
td.missing { color: #7a7a7a; font-style: italic; }
p.code-pages, p.architectures { color: #b0002a; }
p.legend { margin-top: 10px; color: #5a5a5a; font-size: 12px; }
)";

// Added where a probe is shown by case; pages in columns stay as they were.
const char *const caseStyle =
    R"(table.cases th, table.cases td { border-bottom: 1px solid #e2e2e2; }
table.cases thead th { background: #eceff3; border-bottom: 2px solid #8a93a0; }
table.cases th.key { position: static; white-space: nowrap; }
table.cases thead th, table.cases td.count, table.cases td.answer { white-space: nowrap; }
table.cases td.count { text-align: right; }
td.platforms { font-size: 12px; color: #4a4a4a; }
details ul.members { display: block; max-height: 20em; overflow-y: auto; margin-top: 4px; }
)";

// Added where the page shows what changed since an earlier result.
const char *const sinceStyle =
    R"(section.since { border-left: 4px solid #b0002a; padding-left: 12px; margin-bottom: 18px; }
p.since-list details { display: inline; }
)";

// Builds the class list of one column-view cell: "answer" always, "missing" for any answer not
// present (cut off as well as missing), "seh" when the cell is exactly SEH, and "odd" where isOdd
// holds for the column. A present SEH cell in a differing row where isOdd holds gets "answer seh
// odd".
std::string cellClass(const Comparison &comparison, std::size_t r, std::size_t c) {
  std::string classes = "answer";
  const Answer &answer = answerAt(comparison, r, c);
  if (answer.state != AnswerState::present) {
    classes += " missing";
  } else if (answer.cell == "SEH") {
    classes += " seh";
  }
  // Checking row.differs first means rows that agree never get "odd"; the darker shading rule only
  // matches td.odd inside tr.differ anyway.
  if (comparison.rows[r].differs && isOdd(comparison, r, c)) {
    classes += " odd";
  }
  return classes;
}

// A member's label, with its exit status where it is not 0.
void writeMember(std::ostream &out, const Member &member) {
  out << htmlEscaped(member.label);
  // An empty note means there is nothing to add, so the label stands alone.
  const std::string note = exitNote(member);
  if (!note.empty()) {
    out << " <span class=\"exit\">" << htmlEscaped(note) << "</span>";
  }
}

// Joins every member as "text: path", one per line of the tooltip: the separator is the character
// reference for a line feed, added after escaping so it stays a reference. The result is already
// escaped and goes into the attribute as it is.
std::string columnTitle(const Column &column) {
  std::string title;
  for (const Member &member : column.members) {
    title += (title.empty() ? "" : "&#10;") + htmlEscaped(memberText(member) + ": " + member.path);
  }
  return title;
}

// Writes one probe's part of the summary: its title and summary, then, in the column view, a row
// per column with its report count and members.
void writeGroups(std::ostream &out, const Comparison &comparison) {
  out << "<h3>" << htmlEscaped(viewTitle(comparison)) << "</h3>\n<p>" << summary(comparison)
      << "</p>\n";
  // By case there are no columns to list here; the probe's own table shows which reports give each
  // answer.
  if (comparison.view == View::cases) {
    return;  // its table lists the reports of each answer
  }
  out << "<table class=\"groups\">\n";
  for (const Column &column : comparison.columns) {
    // The count reads "1 report" but "2 reports", and so on.
    out << "<tr><th class=\"group\">" << column.head << "</th><td class=\"count\">"
        << column.reports << (column.reports == 1 ? " report" : " reports")
        << "</td><td><ul class=\"members\">";
    for (const Member &member : column.members) {
      // Each member's path becomes its tooltip, while its label and exit note are the text.
      out << "<li class=\"member\" title=\"" << htmlEscaped(member.path) << "\">";
      writeMember(out, member);
      out << "</li>";
    }
    out << "</ul>";
    // When a column's member list was cut short, cutNote's text follows the list, marked in red by
    // the style.
    if (column.cutShort) {
      out << " <span class=\"cut\">" << cutNote(column) << "</span>";
    }
    out << "</td></tr>\n";
  }
  out << "</table>\n";
}

// A column's head: its letter, then its one report, or the first and how many more.
void writeColumnHead(std::ostream &out, const Column &column) {
  // Needs a column with at least one member, since front() is read without a check. A column of 5
  // reports shows its first member and "and 4 more"; one of a single report shows just that
  // member.
  out << "<th class=\"column\" title=\"" << columnTitle(column) << "\">" << column.head
      << "<span class=\"label\">";
  writeMember(out, column.members.front());
  out << "</span>";
  if (column.reports > 1) {
    out << "<span class=\"count\">and " << column.reports - 1 << " more</span>";
  }
  if (column.cutShort) {
    out << "<span class=\"cut\">" << cutNote(column) << "</span>";
  }
  out << "</th>";
}

// What the summary leaves to say: the code pages, each machine's architectures.
void writeNotes(std::ostream &out, const Comparison &comparison) {
  // Either kind of note is written only when there is one; an empty code-page note and an empty
  // list of architecture lines leave nothing.
  const std::string note = codePageNote(comparison);
  if (!note.empty()) {
    out << "<p class=\"code-pages\">" << htmlEscaped(note) << "</p>\n";
  }
  for (const std::string &line : architectureNotes(comparison)) {
    out << "<p class=\"architectures\">" << htmlEscaped(line) << "</p>\n";
  }
}

// Writes a probe in columns: a header row with the row noun and one head per column, then a row
// per case or line with one cell per column. Only varnek1 has arguments, so only its tables get
// the note column and a tooltip on each key.
void writeTable(std::ostream &out, const Comparison &comparison) {
  const ReportKind kind = comparison.kind;
  const bool hasNotes = kind == ReportKind::varnek1;
  // The section's id is the probe's name, the same id writeByCase uses, so a probe's section can
  // be linked to whichever view it is in.
  out << "<section class=\"probe\" id=\"" << kindName(kind) << "\">\n<h2>"
      << htmlEscaped(title(comparison)) << "</h2>\n<p class=\"summary\">" << summary(comparison)
      << (hasNotes ? " Each cell: ret LastError lcsSize, or SEH." : "") << "</p>\n";
  writeNotes(out, comparison);
  out << "<div class=\"scroll\">\n<table class=\"comparison\">\n<thead>\n<tr><th class=\"key\">"
      << rowNoun(kind, 1) << "</th>";
  for (const Column &column : comparison.columns) {
    writeColumnHead(out, column);
  }
  out << (hasNotes ? "<th class=\"note\">arguments</th>" : "") << "</tr>\n</thead>\n<tbody>\n";
  for (std::size_t r = 0; r < comparison.rows.size(); ++r) {
    const Row &row = comparison.rows[r];
    // The differ class is what shades the row and puts the not-equal sign before its key through
    // the style's ::before rule.
    out << (row.differs ? "<tr class=\"differ\">" : "<tr>") << "<th class=\"key\"";
    if (hasNotes) {
      out << " title=\"" << htmlEscaped(row.label.note) << "\"";
    }
    out << ">" << htmlEscaped(row.label.key) << "</th>";
    for (std::size_t c = 0; c < comparison.columns.size(); ++c) {
      const Answer &answer = answerAt(comparison, r, c);
      // The cell shows the short text; its tooltip carries the fuller detail for this kind of
      // probe.
      out << "<td class=\"" << cellClass(comparison, r, c) << "\" title=\""
          << htmlEscaped(cellDetail(answer, kind)) << "\">" << htmlEscaped(cellText(answer))
          << "</td>";
    }
    if (hasNotes) {
      out << "<td class=\"note\">" << htmlEscaped(row.label.note) << "</td>";
    }
    out << "</tr>\n";
  }
  out << "</tbody>\n</table>\n</div>\n</section>\n";
}

// Each row once: its answers, the most common first, with how many reports
// give each; but for the most common, their platforms and the reports
// themselves, folded.
void writeByCase(std::ostream &out, const Comparison &comparison) {
  // Writes a probe by case: for each row, one table row per answer group from answerGroups, taken
  // as most common first. Only the first group's row carries the key and the arguments cell, each
  // spanning all the groups; a row with 3 distinct answers gives 3 table rows and a key cell with
  // rowspan 3, so the next two rows have neither cell.
  const ReportKind kind = comparison.kind;
  const bool hasNotes = kind == ReportKind::varnek1;
  out << "<section class=\"probe cases\" id=\"" << kindName(kind) << "\">\n<h2>"
      << htmlEscaped(viewTitle(comparison)) << "</h2>\n<p class=\"summary\">" << summary(comparison)
      << (hasNotes ? " Each answer: ret LastError lcsSize, or SEH." : "") << "</p>\n";
  writeNotes(out, comparison);
  out << "<table class=\"cases\">\n<thead>\n<tr><th class=\"key\">" << rowNoun(kind, 1)
      << "</th><th>reports</th><th>answer</th><th>platforms and reports</th>"
      << (hasNotes ? "<th class=\"note\">arguments</th>" : "") << "</tr>\n</thead>\n<tbody>\n";
  for (std::size_t r = 0; r < comparison.rows.size(); ++r) {
    const Row &row = comparison.rows[r];
    const std::vector<AnswerGroup> groups = answerGroups(comparison, r);
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const AnswerGroup &group = groups[g];
      out << (row.differs ? "<tr class=\"differ\">" : "<tr>");
      if (g == 0) {
        out << "<th class=\"key\" rowspan=\"" << groups.size() << "\">"
            << htmlEscaped(row.label.key) << "</th>";
      }
      // A group without an answer is shown as missing and gets no tooltip; every group after the
      // first is marked odd.
      out << "<td class=\"count\">" << group.reports << "</td><td class=\"answer"
          << (group.answer == nullptr       ? " missing"
              : group.answer->cell == "SEH" ? " seh"
                                            : "")
          << (g > 0 ? " odd" : "") << "\"";
      if (group.answer != nullptr) {
        out << " title=\"" << htmlEscaped(cellDetail(*group.answer, kind)) << "\"";
      }
      out << ">" << htmlEscaped(groupText(group)) << "</td><td class=\"platforms\">";
      // The first group's platforms cell stays empty; each other group lists its platforms and,
      // folded in a details element, every member of every column in the group.
      if (g > 0) {
        out << htmlEscaped(platformsText(platformsOf(comparison, group))) << "<details><summary>"
            << (group.reports == 1 ? "the report"
                                   : "the " + std::to_string(group.reports) + " reports")
            << "</summary><ul class=\"members\">";
        for (const std::size_t c : group.columns) {
          for (const Member &member : comparison.columns[c].members) {
            out << "<li class=\"member\">";
            writeMember(out, member);
            out << "</li>";
          }
        }
        out << "</ul></details>";
      }
      out << "</td>";
      if (g == 0 && hasNotes) {
        out << "<td class=\"note\" rowspan=\"" << groups.size() << "\">"
            << htmlEscaped(row.label.note) << "</td>";
      }
      out << "</tr>\n";
    }
  }
  out << "</tbody>\n</table>\n</section>\n";
}

}  // namespace

// Replaces the five characters that HTML gives meaning to with references and copies every other
// byte as it is, so the result can stand in element text and in attribute values quoted either
// way. "a<b" becomes "a&lt;b".
std::string htmlEscaped(const std::string &text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void writeHtmlPage(std::ostream &out, const std::vector<Comparison> &comparisons,
                   const std::vector<std::string> &skipped, const Since *since) {
  // One pass totals the reports of all probes and finds whether any is shown by case, for the
  // heading and for the style.
  std::size_t reports = 0;
  bool anyByCase = false;
  for (const Comparison &comparison : comparisons) {
    reports += comparison.reports;
    anyByCase = anyByCase || comparison.view == View::cases;
  }
  // Reads, for example, "varnek-compare: 12 reports of 3 probes", or "1 probe" when there is one.
  const std::string heading = "varnek-compare: " + std::to_string(reports) + " reports of " +
                              std::to_string(comparisons.size()) +
                              (comparisons.size() == 1 ? " probe" : " probes");
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"
      << htmlEscaped(heading) << "</title>\n<style>" << style
      << (anyByCase || since != nullptr ? caseStyle : "") << (since != nullptr ? sinceStyle : "")
      << "</style>\n</head>\n<body>\n<h1>" << htmlEscaped(heading) << "</h1>\n";
  // The changes since an earlier result come first, above the summary.
  if (since != nullptr) {
    writeSinceHtml(out, *since);
  }
  out << "<section class=\"overview\">\n<h2>Summary</h2>\n"
      << "<p>Identical reports share a column; each column lists the reports in it.</p>\n";
  for (const Comparison &comparison : comparisons) {
    writeGroups(out, comparison);
  }
  // The skipped list appears only when something was skipped.
  if (!skipped.empty()) {
    out << "<h3>Skipped</h3>\n<ul class=\"skipped\">\n";
    for (const std::string &skip : skipped) {
      out << "<li>" << htmlEscaped(skip) << "</li>\n";
    }
    out << "</ul>\n";
  }
  out << "</section>\n";
  // Each probe's detail is written once, in the view chosen for it.
  for (const Comparison &comparison : comparisons) {
    if (comparison.view == View::cases) {
      writeByCase(out, comparison);
    } else {
      writeTable(out, comparison);
    }
  }
  out << "<p class=\"legend\">&ne; and shading: the reports differ in this row; darker cells "
         "differ from the answer most reports give. Hover over a cell for the report's whole "
         "line, over a column's head for its reports. Bytes that are not printable ASCII show "
         "as \\xHH, a run of one byte as \\xDE{260}.</p>\n";
  // The by-case legend is added only when some probe is shown by case.
  if (anyByCase) {
    out << "<p class=\"legend\">By case: each row's answers, the most common first, with how "
           "many reports give each; under every other answer its platforms and, folded, its "
           "reports.</p>\n";
  }
  out << "</body>\n</html>\n";
}
