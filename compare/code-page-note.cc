/*
 * Builds the note for varnek2w comparisons whose columns recorded more than one ANSI code page,
 * naming the columns with each page.
 */
#include "code-page-note.h"

#include <map>

std::string codePageNote(const Comparison &comparison) {
  if (comparison.kind != ReportKind::varnek2w || comparison.differing == 0) {
    return "";
  }
  // Each code page with the heads of its columns, in column order.
  std::map<std::string, std::string> columnsOf;
  for (const Column &column : comparison.columns) {
    for (const std::string &page : column.codePages) {  // each once
      // countReport keeps a column's pages distinct, so a head joins each page at most once; an
      // empty page is listed as not recorded.
      std::string &heads = columnsOf[page.empty() ? "not recorded" : page];
      heads += (heads.empty() ? "" : ", ") + column.head;
    }
  }
  // Not recorded is no page of its own: 1252, 932 and not recorded make 2 known, enough for a
  // note.
  const std::size_t known = columnsOf.size() - columnsOf.count("not recorded");
  if (known < 2) {
    return "";
  }
  std::string pages;
  // std::map lists pages in string order, so 1252 comes before 932.
  for (const auto &page : columnsOf) {
    pages += (pages.empty() ? "" : "; ") + page.first + " in " + page.second;
  }
  return "The ANSI code pages differ too: " + pages +
         ". varnek2w prints lcsFilename converted to the ANSI code page, so its file-name lines "
         "may differ for that alone.";
}
