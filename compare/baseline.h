// An earlier result of varnek-compare --json, read back for --since: of
// formats "varnek-compare 1" and "varnek-compare 2". It is read as it streams
// (nlohmann/json's SAX interface), keeping only what the comparison needs:
// each row's distinct answers, each column's cells and platforms, and each
// member's machine; a result's size in bytes costs no memory of its own.
#pragma once

#include "collection.h"
#include "comparison.h"

#include <istream>
#include <string>

// The formats this varnek-compare reads, oldest first.
constexpr int oldestFormat = 1;
constexpr int newestFormat = 2;

// Reads `in` into `collection`, its platforms added to `platforms`. False
// when it is not such a result (not JSON, cut short, another format or
// another tool's JSON, or not what its format says): `error` says what is
// wrong and where, printable, without the file's name.
bool readBaseline(std::istream &in, PlatformTable &platforms, Collection &collection,
                  std::string &error);

// Whether the earlier result's members carry what varnek-facts recorded
// (format 2 on); where not, platforms are named from formatOneFacts.
bool hasSystemFacts(const Collection &collection);
