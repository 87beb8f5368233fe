// varnek2w prints lcsFilename converted to the ANSI code page: two machines
// that differ only in that code page give different varnek2w reports.
#pragma once

#include "comparison.h"

#include <string>

// Where varnek2w reports differ and their about files give more than one ANSI
// code page, the sentence that says so and which columns have which:
// "The ANSI code pages differ: 1252 in A, C; 932 in B. ..."; else empty.
std::string codePageNote(const Comparison &comparison);
