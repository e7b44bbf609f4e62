# The puzzle check against two checkers that share none of its code: a SAT
# solver asked for a solution and then for another one (sat_compare.py over
# Debian's "cadical"), and a line-logic solver from the npm registry
# ("nonogram-solver", its strategy run with trial and error turned off, so
# that it finishes a puzzle exactly when line logic alone solves it). For each puzzle it prints
# the three verdicts and their times, and whether they agree:
#   unique line-solvable  SAT unique,   line logic solves it
#   unique needs-search   SAT unique,   line logic stops short
#   multiple              SAT multiple, line logic stops short
#   none                  SAT none,     line logic stops short or finds the
#                                       contradiction
#
#   npm install --prefix /some/folder nonogram-solver   # once, outside the project
#   python3 bench/crosscheck.py --npm /some/folder PUZZLE...
#
# A puzzle is a .nin or .non file (what nuvrel-clues --format nin or non
# writes; sat_compare.read() reads them) or the npm solver's JSON
# ({"rows": [[...]...], "columns": [[...]...]}). Nothing of the two checkers
# is kept in the project; neither is part of the build.
import argparse, collections, json, os, random, subprocess, sys, tempfile, time

import sat_compare

here = os.path.dirname(os.path.abspath(__file__))
parser = argparse.ArgumentParser()
parser.add_argument("--npm", required=True, help="the folder nonogram-solver was installed into")
parser.add_argument("--tool", default=os.path.join(here, "..", "build", "nuvrel-clues"))
parser.add_argument("--limit", type=float, default=20, help="seconds each checker gets")
parser.add_argument("--random", type=int, default=0,
                    help="also this many random puzzles, 8x8 to 25x25, from fixed seeds; "
                         "every eighth has one row's last block a cell too long")
parser.add_argument("puzzles", nargs="*")
args = parser.parse_args()
solver_module = os.path.join(args.npm, "node_modules", "nonogram-solver")


def read(path):
    text = open(path).read()
    if text.lstrip().startswith("{"):
        data = json.loads(text)
        rows = [[n for n in line if n] for line in data["rows"]]
        cols = [[n for n in line if n] for line in data["columns"]]
        return rows, cols
    w, h, rows, cols = sat_compare.read(path)
    return rows, cols


def timed(command, **kw):
    start = time.time()
    try:
        result = subprocess.run(command, capture_output=True, text=True, timeout=args.limit + 5, **kw)
    except subprocess.TimeoutExpired:
        return None, time.time() - start
    return result, time.time() - start


def ours(nin):
    result, took = timed([args.tool, "--check", "--time-limit", str(int(args.limit)), nin])
    if result is None:
        return "hung", took
    first = result.stdout.split("\n")[0] if result.stdout else result.stderr.strip()
    return first, took


def sat(rows, cols):
    start = time.time()
    verdict, _ = sat_compare.check(len(cols), len(rows), rows, cols, limit=args.limit)
    return verdict, time.time() - start


def line_logic(jsonfile):
    # The solver's own strategy with trial and error turned off. A puzzle
    # whose row and column totals differ is refused when it is read.
    script = """
const [dir, file] = process.argv.slice(1);
const Puzzle = require(dir + '/src/Puzzle');
const Strategy = require(dir + '/src/Strategy');
const solvers = require(dir + '/src/allSolvers');
let puzzle;
try {
  puzzle = new Puzzle(require('fs').readFileSync(file, 'utf-8'));
} catch (e) {
  console.log('contradiction');
  process.exit(0);
}
new Strategy(solvers).solve(puzzle, false);
console.log(!puzzle.isFinished ? 'stuck' : puzzle.isSolved ? 'solved' : 'contradiction');
"""
    result, took = timed(["node", "-e", script, solver_module, jsonfile])
    if result is None:
        return "unknown", took
    return (result.stdout.strip() or "error: " + result.stderr.strip()[:60]), took


def agree(mine, by_sat, by_lines):
    expected = {
        "unique line-solvable": ("unique", {"solved"}),
        "unique needs-search": ("unique", {"stuck"}),
        "multiple": ("multiple", {"stuck"}),
        "none": ("none", {"stuck", "contradiction"}),
    }.get(mine)
    return expected is not None and by_sat == expected[0] and by_lines in expected[1]


def runs(cells):
    out, n = [], 0
    for c in cells + [0]:
        if c:
            n += 1
        elif n:
            out.append(n)
            n = 0
    return out


work = tempfile.mkdtemp()
puzzles = list(args.puzzles)
for i in range(args.random):
    rng = random.Random(1000 + i)
    n = [8, 10, 12, 15, 20, 25][i % 6]
    density = [0.45, 0.55, 0.65, 0.75][i % 4]
    grid = [[1 if rng.random() < density else 0 for x in range(n)] for y in range(n)]
    rows = [runs(row) for row in grid]
    cols = [runs([grid[y][x] for y in range(n)]) for x in range(n)]
    if i % 8 == 7:
        rows[0] = rows[0][:-1] + [rows[0][-1] + 1] if rows[0] else [1]
    path = os.path.join(work, "random-%03d.json" % i)
    with open(path, "w") as f:
        json.dump({"rows": rows, "columns": cols}, f)
    puzzles.append(path)
print("| puzzle | size | ours | s | SAT | s | line logic | s | agree |")
print("|---|---|---|---:|---|---:|---|---:|---|")
disagreements, gave_up = 0, 0
verdicts = collections.Counter()
for path in puzzles:
    rows, cols = read(path)
    name = os.path.basename(path)
    nin = os.path.join(work, name + ".nin")
    with open(nin, "w") as f:
        f.write("%d %d\n" % (len(cols), len(rows)))
        for line in rows + cols:
            f.write(" ".join(map(str, line)) if line else "0")
            f.write("\n")
    js = os.path.join(work, name + ".json")
    with open(js, "w") as f:
        json.dump({"rows": [l or [0] for l in rows], "columns": [l or [0] for l in cols]}, f)
    mine, t1 = ours(nin)
    by_sat, t2 = sat(rows, cols)
    by_lines, t3 = line_logic(js)
    verdicts[mine] += 1
    if by_sat == "unknown" or by_lines == "unknown":
        ok = "checker gave up"
        gave_up += 1
    elif agree(mine, by_sat, by_lines):
        ok = "yes"
    else:
        ok = "**no**"
        disagreements += 1
    print("| %s | %dx%d | %s | %.2f | %s | %.2f | %s | %.2f | %s |"
          % (name, len(cols), len(rows), mine, t1, by_sat, t2, by_lines, t3, ok))
print()
print("%d puzzles (%s): %d without agreement, %d where a checker gave up"
      % (len(puzzles), ", ".join("%d %s" % (n, v) for v, n in sorted(verdicts.items())),
         disagreements, gave_up))
sys.exit(1 if disagreements else 0)
