# The measurement behind the solver's choice of search over SAT
# (bench/SOLVER.md): encodes a .nin puzzle as CNF (a variable for each place
# each block can start, exactly one start a block, each block after the one
# before it, a cell black exactly when a block covers it), runs the SAT
# solver from Debian's "cadical" package on it, then again with the first
# solution forbidden, and prints the verdict and the times.
#
#   python3 bench/sat_compare.py bench/out-solver/clues-noise-50.nin
#
# Not part of the build: "apt-get install cadical" before running it.
import subprocess, sys, time
def read(path):
    lines = open(path).read().split('\n')
    w, h = map(int, lines[0].split())
    rows = [[int(t) for t in l.split() if t != '0'] for l in lines[1:1+h]]
    cols = [[int(t) for t in l.split() if t != '0'] for l in lines[1+h:1+h+w]]
    return w, h, rows, cols
w, h, rows, cols = read(sys.argv[1])
nv = w*h
clauses = []
def new():
    global nv; nv += 1; return nv
def cell(x, y): return y*w + x + 1
def line(clue, cells):
    n = len(cells); k = len(clue)
    total = sum(clue) + k - 1 if k else 0
    if total > n: clauses.append([]); return
    slack = n - total
    starts = []
    pre = 0
    for j, L in enumerate(clue):
        starts.append({p: new() for p in range(pre, pre+slack+1)})
        pre += L + 1
    cover = [[] for _ in range(n)]
    for j, L in enumerate(clue):
        vs = list(starts[j].items())
        clauses.append([v for _, v in vs])
        for a in range(len(vs)):
            for b in range(a+1, len(vs)):
                clauses.append([-vs[a][1], -vs[b][1]])
        for p, v in vs:
            for c in range(p, p+L): clauses.append([-v, cells[c]]); cover[c].append(v)
            if j+1 < k:
                clauses.append([-v] + [u for q, u in starts[j+1].items() if q >= p+L+1])
    for c in range(n): clauses.append([-cells[c]] + cover[c])
for y in range(h): line(rows[y], [cell(x, y) for x in range(w)])
for x in range(w): line(cols[x], [cell(x, y) for y in range(h)])
def solve(cls):
    cnf = "p cnf %d %d\n" % (nv, len(cls)) + "".join(" ".join(map(str, c)) + " 0\n" for c in cls)
    t = time.time()
    r = subprocess.run(["cadical", "-q"], input=cnf, capture_output=True, text=True)
    dt = time.time() - t
    if r.returncode == 20: return None, dt
    vals = set()
    for l in r.stdout.split('\n'):
        if l.startswith('v'): vals.update(int(t) for t in l.split()[1:])
    return [1 if (i+1) in vals else 0 for i in range(w*h)], dt
t0 = time.time()
first, d1 = solve(clauses)
if first is None: print("none", "%.3f" % d1); sys.exit()
block = [-(i+1) if first[i] else (i+1) for i in range(w*h)]
second, d2 = solve(clauses + [block])
print("multiple" if second else "unique", "sat1 %.3f s sat2 %.3f s total %.3f s vars %d clauses %d" % (d1, d2, time.time()-t0, nv, len(clauses)))
