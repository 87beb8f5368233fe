"""A generated fleet of collected reports, as collect.cmd leaves them: a
folder per machine with its three reports and its about file. Made to look
like what a fleet collects over months: 50 Windows builds on a few
architectures, about 2 in 3 machines answering as the stand-in does, the rest
differing in one or two cases of varnek1 (each case with a handful of other
answers), a few varnek2 and varnek2w variants, and about 1 report in 20 cut
short, each at a place of its own. The same for the same starting value of
its random numbers.

Used by the compare benchmark and by the test of the HTML page at size."""
import os
import random

from compare_reports import about_file, read

# 50 Windows builds: (version, architectures it runs on).
WINDOWS = ([("5.1.2600", "x86"), ("6.1.7601", "AMD64"), ("6.3.9600", "AMD64")]
           + [(f"10.0.{build}.{revision}", "AMD64")
              for build in (10240, 14393, 17763, 19041, 19044, 19045, 22000, 22621, 22631, 26100)
              for revision in (1, 1000, 2000, 3000)]
           + [(f"10.0.{build}.{revision}", "ARM64")
              for build in (22621, 22631, 26100) for revision in (1, 2000)]
           + [("10.0.19045.3803", "x86")])
BUILDS = ("x86_64-mingw-gcc", "x86-mingw-gcc", "x86_64-mingw-clang", "x86_64-msvc")

# The cases in which the differing machines differ, and what else they answer there.
DIFFERING_CASES = ("[0,1,2]", "[1,1,3]", "[1,1,4]", "[1,2,2]", "[1,2,3]", "[1,2,4]",
                   "[2,0,0]", "[2,1,2]", "[2,2,2]", "[2,2,4]")
OTHER_ANSWERS = (b"ret:0, LastError:87, log.lcsSize:-825307442", b"Got SEH",
                 b"ret:1, LastError:0, log.lcsSize:328", b"ret:0, LastError:998, log.lcsSize:0",
                 b"ret:0, LastError:6, log.lcsSize:328")


def _varnek1_answers(standin):
    """The stand-in's varnek1 report split at its answer lines: {case: (start, end)}."""
    places = {}
    at = 0
    for line in standin.split(b"\r\n"):
        if line.startswith(b"#["):
            case = line[1:line.index(b"]") + 1].decode("ascii")
        elif line.startswith((b"ret:", b"Got SEH")):
            places[case] = (at, at + len(line))
        at += len(line) + 2
    return places


def make_fleet(root, reports, expected, fixtures, randomness=17, computers="PC"):
    """Writes reports // 3 machines under root (the three probes each), named
    computers followed by their number. Returns the number of reports written."""
    rng = random.Random(randomness)
    standin1 = read(expected, "varnek1-standin.txt")
    places = _varnek1_answers(standin1)
    standin2 = read(expected, "varnek2-standin.txt")
    standin2w = read(expected, "varnek2w-standin.txt")
    varnek2 = [standin2, read(fixtures, "varnek2-untouched.txt"),
               standin2.replace(b"compare:222", b"compare:0")]
    varnek2w = [standin2w, standin2w.replace(b"type: 14", b"type: 0")]
    machines = reports // 3
    for m in range(machines):
        version, architecture = WINDOWS[rng.randrange(len(WINDOWS))]
        build = BUILDS[rng.randrange(len(BUILDS))]
        computer = f"{computers}{m:05d}"
        folder = os.path.join(root, f"{m // 1000:02d}", computer)
        os.makedirs(folder)
        stem = os.path.join(folder, f"{computer}_{version}_{architecture}_{build}")
        first = standin1
        if rng.random() >= 2 / 3:
            edits = sorted(rng.sample(DIFFERING_CASES, rng.choice((1, 1, 2))),
                           key=lambda case: places[case][0], reverse=True)
            for case in edits:
                start, end = places[case]
                first = first[:start] + rng.choice(OTHER_ANSWERS) + first[end:]
        texts = {"varnek1": first,
                 "varnek2": varnek2[0] if rng.random() < 0.9 else rng.choice(varnek2[1:]),
                 "varnek2w": varnek2w[0] if rng.random() < 0.95 else varnek2w[1]}
        for probe, text in texts.items():
            if rng.random() < 0.05:
                text = text[:rng.randrange(len(text))]
            with open(f"{stem}_{probe}.txt", "wb") as f:
                f.write(text)
        with open(f"{stem}_about.txt", "wb") as f:
            f.write(about_file(computer, version, architecture, build))
    return machines * 3


def read_every_file(root):
    """The floor: every file under root read once. Returns the bytes read."""
    total = 0
    for folder, _, names in os.walk(root):
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                total += len(f.read())
    return total
