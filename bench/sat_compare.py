# The SAT reference for the puzzle check (bench/SOLVER.md): encodes a
# puzzle as CNF (a variable for each place each block can start, exactly one
# start a block, each block after the one before it, a cell black exactly
# when a block covers it), runs the SAT solver from Debian's "cadical"
# package on it, then again with the first solution forbidden, and prints
# the verdict (none, unique, multiple, or unknown when the time ran out),
# the times of the two calls and cadical's peak memory:
#
#   python3 bench/sat_compare.py [--limit SECONDS] PUZZLE
#
# PUZZLE is a .nin file ("W H", then the rows and the columns, lengths apart
# by spaces, "0" for an empty line) or a .non file ("width W", "height H",
# the sections "rows" and "columns", lengths apart by commas). The two calls
# share the limit: the second gets what the first left. bench/solver.sh and
# bench/crosscheck.py use it; crosscheck.py imports read() and check().
#
# Not part of the build: "apt-get install cadical" before running it.
import argparse, resource, subprocess, time

# Blocks with more places to start than this get a ladder (sequential)
# at-most-one, three clauses a place, instead of every pair of places.
PAIRWISE_UP_TO = 16


def clue(text, sep=None):
    runs = [int(t) for t in text.split(sep) if t.strip()]
    return [] if runs == [0] else runs


def read_nin(lines):
    w, h = map(int, lines[0].split())
    clues = [clue(l) for l in lines[1 : 1 + h + w]]
    if len(clues) != h + w:
        raise ValueError("%d clue lines, the size says %d" % (len(clues), h + w))
    return w, h, clues[:h], clues[h:]


def read_non(lines):
    # As cli/puzzlefile.cpp reads it: "key value" lines; a section's clue
    # lines run up to a blank line or the next key; other keys are skipped.
    size, sections = {}, {}
    i = 0
    while i < len(lines):
        text = lines[i].strip()
        i += 1
        if not text or text.startswith("#"):
            continue
        key, _, value = text.partition(" ")
        if key in ("width", "height"):
            size[key] = int(value)
        elif key in ("rows", "columns"):
            sections[key] = []
            while i < len(lines) and lines[i].strip()[:1].isdigit():
                sections[key].append(clue(lines[i], ","))
                i += 1
    w, h = size["width"], size["height"]
    rows, cols = sections["rows"], sections["columns"]
    if len(rows) != h or len(cols) != w:
        raise ValueError("%d rows and %d columns, the size says %d x %d" % (len(rows), len(cols), w, h))
    return w, h, rows, cols


def read(path):
    """The width, the height, the row clues and the column clues of a puzzle file."""
    lines = open(path).read().replace("\t", " ").split("\n")
    return read_non(lines) if path.endswith(".non") else read_nin(lines)


def encode(w, h, rows, cols):
    """The clauses over w*h cell variables (cell x, y is y*w + x + 1) and the
    block starts after them, and the number of variables."""
    clauses = []
    count = [w * h]

    def new():
        count[0] += 1
        return count[0]

    def at_most_one(vs):
        if len(vs) <= PAIRWISE_UP_TO:
            clauses.extend([-a, -b] for i, a in enumerate(vs) for b in vs[i + 1 :])
            return
        # s[i]: one of vs[0..i] is true.
        s = [new() for _ in vs[:-1]]
        for i, v in enumerate(vs[:-1]):
            clauses.append([-v, s[i]])
            if i:
                clauses.append([-s[i - 1], s[i]])
            clauses.append([-s[i], -vs[i + 1]])

    def line(clue, cells):
        n, k = len(cells), len(clue)
        total = sum(clue) + k - 1 if k else 0
        if total > n:
            clauses.append([])
            return
        slack = n - total
        starts, first = [], 0
        for length in clue:
            starts.append({p: new() for p in range(first, first + slack + 1)})
            first += length + 1
        cover = [[] for _ in range(n)]
        for j, length in enumerate(clue):
            places = list(starts[j].items())
            clauses.append([v for _, v in places])
            at_most_one([v for _, v in places])
            for p, v in places:
                for c in range(p, p + length):
                    clauses.append([-v, cells[c]])
                    cover[c].append(v)
                if j + 1 < k:
                    clauses.append([-v] + [u for q, u in starts[j + 1].items() if q >= p + length + 1])
        for c in range(n):
            clauses.append([-cells[c]] + cover[c])

    for y in range(h):
        line(rows[y], [y * w + x + 1 for x in range(w)])
    for x in range(w):
        line(cols[x], [y * w + x + 1 for y in range(h)])
    return clauses, count[0]


def solve(variables, clauses, cells, limit):
    """One cadical call: ("sat", the cells) or ("unsat", None) or ("unknown",
    None) when it ran out of time; and its wall time."""
    cnf = "p cnf %d %d\n" % (variables, len(clauses)) + "".join(
        " ".join(map(str, c)) + " 0\n" for c in clauses)
    start = time.time()
    try:
        result = subprocess.run(["cadical", "-q"], input=cnf, capture_output=True, text=True,
                                timeout=max(limit, 0.001))
    except subprocess.TimeoutExpired:
        return "unknown", None, time.time() - start
    took = time.time() - start
    if result.returncode == 20:
        return "unsat", None, took
    if result.returncode != 10:
        raise RuntimeError("cadical exited with %d: %s" % (result.returncode, result.stderr[:200]))
    true = set()
    for l in result.stdout.split("\n"):
        if l.startswith("v"):
            true.update(int(t) for t in l.split()[1:])
    return "sat", [v in true for v in range(1, cells + 1)], took


def check(w, h, rows, cols, limit=float("inf")):
    """The verdict (none, unique, multiple or unknown) and a report: the
    times of the calls, the encoding's time and size."""
    start = time.time()
    clauses, variables = encode(w, h, rows, cols)
    report = {"encoding": time.time() - start, "variables": variables, "clauses": len(clauses),
              "calls": []}
    state, first, took = solve(variables, clauses, w * h, limit)
    report["calls"].append(took)
    if state != "sat":
        return ("none" if state == "unsat" else "unknown"), report
    forbid = [-(c + 1) if black else c + 1 for c, black in enumerate(first)]
    state, _, took = solve(variables, clauses + [forbid], w * h, limit - took)
    report["calls"].append(took)
    return {"sat": "multiple", "unsat": "unique", "unknown": "unknown"}[state], report


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--limit", type=float, default=float("inf"),
                        help="seconds the two cadical calls get together")
    parser.add_argument("puzzle")
    args = parser.parse_args()
    verdict, report = check(*read(args.puzzle), limit=args.limit)
    calls = report["calls"]
    print(verdict)
    print("calls: " + ", ".join("%.3f s" % t for t in calls))
    print("encoding: %.3f s, %d variables, %d clauses"
          % (report["encoding"], report["variables"], report["clauses"]))
    print("time: %.3f s" % sum(calls))
    # The largest resident set among the cadical calls, in KiB on Linux.
    print("peak memory: %d KiB" % resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)


if __name__ == "__main__":
    main()
