"""Writes THIRD-PARTY-NOTICES.txt for a Windows package: the notices of the
toolchain's runtime parts that are linked into the programs, taken from the
toolchain's own copyright files (Debian's, for MinGW-w64), and that of
nlohmann/json, which varnek-compare is built with, taken from its headers.

A MinGW-w64 build links in the MinGW-w64 runtime's startup code and support
library (crt2.o, libmingw32, libmingwex, the msvcrt.dll import library) and
GCC's libgcc (with crtbegin.o and crtend.o); an MSVC build only Microsoft's
static C runtime, which needs no notice.

usage: notices.py OUTPUT JSON_INCLUDE mingw MINGW_W64_COPYRIGHT GCC_COPYRIGHT  ("missing" when not found)
       notices.py OUTPUT JSON_INCLUDE msvc
JSON_INCLUDE is the folder that holds nlohmann/json.hpp."""
import os
import re
import sys

# The MIT licence's terms, under which nlohmann/json and the parts it holds
# are published (each of its headers says so: SPDX-License-Identifier: MIT).
MIT_TERMS = """Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.
"""


def paragraphs(text):
    return [p for p in text.split("\n\n") if p.strip()]


def mingw_runtime(copyright_text):
    """The DEP-5 paragraphs of the runtime: the default licence (Files: *),
    the startup code's (Files: mingw-w64-crt/crt/*) and the text of the
    licence that paragraph names."""
    wanted = []
    for paragraph in paragraphs(copyright_text):
        if paragraph.startswith("Files: *\n") or paragraph.startswith("Files: mingw-w64-crt/crt/*"):
            wanted.append(paragraph)
    crt_licence = wanted[-1].rsplit("License: ", 1)[1].split("\n")[0]
    wanted += [p for p in paragraphs(copyright_text) if p.startswith(f"License: {crt_licence}\n")]
    return "\n\n".join(wanted)


def gcc_runtime(copyright_text):
    """GCC's copyright statement through the end of the GCC Runtime Library
    Exception, under which libgcc is linked in."""
    start = copyright_text.index("GCC is Copyright (C)")
    end = copyright_text.index("requirements of the license of GCC.") + len("requirements of the license of GCC.")
    return copyright_text[start:end]


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def json_library(include):
    """nlohmann/json's notice: its version and every copyright its headers
    state, under the MIT licence. Fails where a header names another licence,
    which this notice would not cover."""
    holders, licences, version = [], set(), None
    for folder, _, names in sorted(os.walk(os.path.join(include, "nlohmann"))):
        for name in sorted(names):
            text = read(os.path.join(folder, name))
            version = version or re.search(r"JSON for Modern C\+\+\s*\n//.*version (\S+)", text)
            for holder in re.findall(r"SPDX-FileCopyrightText: (.+)", text):
                if holder not in holders:
                    holders.append(holder)
            licences.update(re.findall(r"SPDX-License-Identifier: (\S+)", text))
    if not holders or licences != {"MIT"}:
        sys.exit(f"notices.py: {include}/nlohmann: copyrights {holders}, licences {sorted(licences)}: "
                 "expected the MIT licence alone")
    return ("varnek-compare.exe contains nlohmann/json (JSON for Modern C++"
            + (f", version {version.group(1)}" if version else "") + "),\n"
            "https://github.com/nlohmann/json, under the MIT licence:\n\n"
            + "".join(f"Copyright (c) {holder}\n" for holder in holders) + "\n" + MIT_TERMS)


output, json_include, kind = sys.argv[1:4]
copyrights = sys.argv[4:6]  # mingw: the runtime's and GCC's
if kind == "mingw" and "missing" in copyrights:
    text = ("Third-party notices\n"
            "===================\n\n"
            "The programs contain parts of the MinGW-w64 runtime and of GCC's libgcc,\n"
            "linked in statically, whose notices were not found where this package was\n"
            "made. They are those of the MinGW-w64 project (ZPL 2.1 and public domain)\n"
            "and of GCC (GPL 3 or later with the GCC Runtime Library Exception 3.1).\n")
elif kind == "mingw":
    text = ("Third-party notices\n"
            "===================\n\n"
            "The programs contain parts of the MinGW-w64 runtime (its startup code and\n"
            "support library) and of GCC's runtime library libgcc, linked in statically.\n"
            "Their notices follow, as the toolchain's distribution records them.\n\n\n"
            "MinGW-w64 runtime\n"
            "-----------------\n\n"
            + mingw_runtime(read(copyrights[0])) +
            "\n\n\nGCC runtime library (libgcc)\n"
            "----------------------------\n\n"
            "libgcc is licensed under the GNU General Public License, version 3 or later,\n"
            "with version 3.1 of the GCC Runtime Library Exception, which permits\n"
            "distributing programs that link it in under terms of their own.\n\n"
            + gcc_runtime(read(copyrights[1])) + "\n")
else:
    text = ("Third-party notices\n"
            "===================\n\n"
            "The programs link Microsoft's static C runtime (/MT), which needs no\n"
            "notice.\n")
text += "\n\nnlohmann/json\n-------------\n\n" + json_library(json_include)
with open(output, "w", encoding="utf-8", newline="\r\n") as f:
    f.write(text)
