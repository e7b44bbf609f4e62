# The fixer on line art: drawings made here in code, the icons of Debian's
# "xbitmaps" package and glyphs of the DejaVu fonts drawn at 32 to 64
# pixels. Each picture whose puzzle line logic does not already solve is
# fixed twice, keeping the look (the default) and with --fewest; each fix is
# checked by a line-logic solver of this file (an exact solver per line,
# every line again until nothing changes), which shares no code with the
# tool, and its look measured again here:
#   black shapes   8-connected sets of black cells
#   white regions  4-connected sets of white cells, the picture padded with
#                  white so that the outside is one region
#   lone added     cells made black with no black 8-neighbour in the input
# A fix "keeps the look" when both counts stay and no lone cell is added.
#
#   python3 bench/lineart.py --tool build/nuvrel-clues --out bench/out-lineart [PREFIX...]
#
# (only the pictures whose names start with a PREFIX given, e.g. icon-)
#
# bench/lineart.sh installs what it needs and runs it; the figures are in
# bench/FIXER.md.
import argparse, math, os, re, struct, subprocess, sys, time

parser = argparse.ArgumentParser()
parser.add_argument("--tool", required=True)
parser.add_argument("--out", required=True)
parser.add_argument("--bitmaps", default="/usr/include/X11/bitmaps")
parser.add_argument("--fonts", default="/usr/share/fonts/truetype/dejavu")
parser.add_argument("names", nargs="*")
args = parser.parse_args()


# ---- pictures: lists of rows of 0/1 ----

def blank(w, h):
    return [[0] * w for _ in range(h)]


def line(p, x0, y0, x1, y1):
    # One-cell lines: a step a cell along the longer axis.
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(n + 1):
        x = round(x0 + (x1 - x0) * i / n)
        y = round(y0 + (y1 - y0) * i / n)
        if 0 <= y < len(p) and 0 <= x < len(p[0]):
            p[y][x] = 1


def ring(p, cx, cy, r, width=0.6):
    for y in range(len(p)):
        for x in range(len(p[0])):
            if abs(math.hypot(x - cx, y - cy) - r) < width:
                p[y][x] = 1


def disc(p, cx, cy, r, colour=1):
    for y in range(len(p)):
        for x in range(len(p[0])):
            if math.hypot(x - cx, y - cy) <= r:
                p[y][x] = colour


def polygon(p, points):
    for a, b in zip(points, points[1:] + points[:1]):
        line(p, *a, *b)


def house(n):
    p = blank(n, n)
    top = n // 12
    eave = n // 2
    mid = n // 2
    for i in range(eave - top):
        line(p, mid - 1 - i, top + i, mid - 1 - i, top + i)
        line(p, mid + i, top + i, mid + i, top + i)
    polygon(p, [(n // 8, eave), (n - 1 - n // 8, eave), (n - 1 - n // 8, n - 2), (n // 8, n - 2)])
    d = n // 3
    polygon(p, [(d, n * 2 // 3), (d + n // 6, n * 2 // 3), (d + n // 6, n - 2), (d, n - 2)])
    return p


def made_in_code():
    cases = []
    for n in (16, 24, 32, 48):
        cases.append((f"house-{n}", "drawn", house(n)))
    for n in (20, 30, 40, 60):
        p = blank(n, n)
        for r in range(3, n // 2, 4):
            ring(p, n / 2 - 0.5, n / 2 - 0.5, r)
        cases.append((f"rings-{n}", "drawn", p))
    for n in (20, 32, 48):
        p = blank(n, n)
        ring(p, n / 2 - 0.5, n / 2 - 0.5, n / 2 - 2)
        line(p, n // 5, n // 5, n - 1 - n // 5, n - 1 - n // 5)
        cases.append((f"no-entry-{n}", "drawn", p))
    for n in (16, 24, 40):
        p = blank(n, n)
        line(p, 1, 1, n - 2, n - 2)
        line(p, n - 2, 1, 1, n - 2)
        polygon(p, [(0, 0), (n - 1, 0), (n - 1, n - 1), (0, n - 1)])
        cases.append((f"crossed-box-{n}", "drawn", p))
    for n in (20, 36):
        p = blank(n, n)
        for k in range(0, n, 6):
            line(p, 0, k, n - 1 - k, n - 1)
        cases.append((f"diagonals-{n}", "drawn", p))
    for n in (24, 40):
        p = blank(n, n)
        pts = [(n // 2, 1), (n - 2, n - 2), (1, n - 2)]
        polygon(p, pts)
        polygon(p, [(n // 2, n // 3), (n * 2 // 3, n - 5), (n // 3, n - 5)])
        cases.append((f"triangles-{n}", "drawn", p))
    for n in (24, 32, 48):
        # A zigzag, a lightning bolt of one-cell diagonals.
        p = blank(n, n)
        pts = [(2, 2), (n - 3, n // 4), (3, n // 2), (n - 3, n * 3 // 4), (2, n - 3)]
        for a, b in zip(pts, pts[1:]):
            line(p, *a, *b)
        cases.append((f"zigzag-{n}", "drawn", p))
    for n in (20, 32, 48):
        # Ordered dithering of a disc lit from a corner.
        p = blank(n, n)
        bayer = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
        for y in range(n):
            for x in range(n):
                d = math.hypot(x - n / 2, y - n / 2)
                if d < n / 2 - 1:
                    shade = 1 - math.hypot(x - n / 3, y - n / 3) / n
                    p[y][x] = 1 if shade * 16 > bayer[y % 4][x % 4] + 4 else 0
        cases.append((f"dither-{n}", "drawn", p))
    p = blank(20, 20)
    for y in range(20):
        for x in range(20):
            p[y][x] = 1 if (x // 2 + y // 2) % 2 == 0 else 0
    cases.append(("checkerboard-20", "drawn", p))
    for text, size in (("NONOGRAM", 11), ("line art", 12), ("Ag&9", 20)):
        cases.append((f"text-{text.replace(' ', '_').replace('&', 'and')}", "drawn",
                      render_text(os.path.join(args.fonts, "DejaVuSans.ttf"), text, size)))
    return cases


def scenes():
    # Scenes of line art larger than puzzle books print.
    cases = []
    for w, h in ((75, 75), (150, 150), (161, 145), (300, 350)):
        p = blank(w, h)
        for i in range(0, max(w, h), 25):
            ring(p, w * 0.3, h * 0.35, 5 + i // 2)
        polygon(p, [(w // 2, h // 2), (w - 3, h // 3), (w - 5, h - 5), (w // 3, h - 3)])
        line(p, 0, h - 1, w - 1, 0)
        hw = min(w, h) // 3
        hp = house(hw)
        for y in range(hw):
            for x in range(hw):
                if hp[y][x]:
                    p[h - hw - 1 + y][2 + x] = 1
        cases.append((f"scene-{w}x{h}", "scene", p))
    return cases


def render_text(font_file, text, size):
    from PIL import Image, ImageDraw, ImageFont
    font = ImageFont.truetype(font_file, size)
    box = font.getbbox(text)
    w, h = box[2] - box[0] + 4, box[3] - box[1] + 4
    image = Image.new("1", (w, h), 1)
    ImageDraw.Draw(image).text((2 - box[0], 2 - box[1]), text, font=font, fill=0)
    return [[1 - image.getpixel((x, y)) for x in range(w)] for y in range(h)]


def glyphs():
    cases = []
    fonts = ["DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono-Bold.ttf",
             "DejaVuSerif-Italic.ttf", "DejaVuSans-ExtraLight.ttf"]
    chars = "AgR&@Q"
    for i, font in enumerate(fonts):
        for j, c in enumerate(chars):
            size = 32 + (i * len(chars) + j) * 32 // (len(fonts) * len(chars) - 1)
            path = os.path.join(args.fonts, font)
            if not os.path.exists(path):
                continue
            name = f"glyph-{font.split('.')[0]}-{ord(c):x}-{size}"
            cases.append((name, "glyph", render_text(path, c, size)))
    return cases


def read_xbm(path):
    text = open(path, errors="replace").read()
    w = re.search(r"_width\s+(\d+)", text)
    h = re.search(r"_height\s+(\d+)", text)
    if not w or not h:
        return None
    w, h = int(w.group(1)), int(h.group(1))
    body = text[text.index("{") + 1:]
    values = [int(v, 16) for v in re.findall(r"0x([0-9a-fA-F]+)", body)]
    stride = (w + 7) // 8
    if len(values) < stride * h:
        return None
    return [[(values[y * stride + x // 8] >> (x % 8)) & 1 for x in range(w)] for y in range(h)]


def icons():
    cases = []
    if not os.path.isdir(args.bitmaps):
        return cases
    for name in sorted(os.listdir(args.bitmaps)):
        p = read_xbm(os.path.join(args.bitmaps, name))
        if p is None or len(p) < 8 or len(p[0]) < 8:
            continue
        cases.append((f"icon-{name}", "icon", p))
    return cases


def write_bmp(path, p):
    h, w = len(p), len(p[0])
    stride = (w + 31) // 32 * 4
    rows = b""
    for row in reversed(p):
        bits = bytearray(stride)
        for x, v in enumerate(row):
            if not v:  # index 1 is white
                bits[x // 8] |= 0x80 >> (x % 8)
        rows += bytes(bits)
    header = b"BM" + struct.pack("<IHHI", 62 + len(rows), 0, 0, 62)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 1, 0, len(rows), 2835, 2835, 2, 0)
    open(path, "wb").write(header + info + b"\0\0\0\0\xff\xff\xff\0" + rows)


def read_bmp(path):
    b = open(path, "rb").read()
    off = struct.unpack_from("<I", b, 10)[0]
    w, h = struct.unpack_from("<ii", b, 18)
    bpp = struct.unpack_from("<H", b, 28)[0]
    assert bpp == 1
    black_index = 0 if b[54:57] == b"\0\0\0" else 1
    stride = (w * bpp + 31) // 32 * 4
    rows = []
    for y in range(abs(h)):
        r = b[off + y * stride:off + (y + 1) * stride]
        rows.append([1 if ((r[x // 8] >> (7 - x % 8)) & 1) == black_index else 0 for x in range(w)])
    if h > 0:
        rows.reverse()
    return rows


# ---- the independent checker ----

def clue(cells):
    runs, n = [], 0
    for v in cells + [0]:
        if v:
            n += 1
        elif n:
            runs.append(n)
            n = 0
    return runs


def solve_line(c, s):
    # s: -1 unknown, 0 white, 1 black. Returns the line with every cell all
    # placements agree on decided, or None when none fits.
    n, k = len(s), len(c)
    white_before = [0] * (n + 1)
    for i in range(n):
        white_before[i + 1] = white_before[i] + (s[i] == 0)
    def fits_block(i, L):
        return i + L <= n and white_before[i + L] - white_before[i] == 0 and (i + L == n or s[i + L] != 1)
    # f[j][i]: the first i cells hold the first j blocks, cell i starts fresh.
    f = [[False] * (n + 2) for _ in range(k + 1)]
    f[0][0] = True
    for j in range(k + 1):
        for i in range(n + 1):
            if not f[j][i]:
                continue
            if i < n and s[i] != 1:
                f[j][i + 1] = True
            if j < k and fits_block(i, c[j]):
                f[j + 1][min(i + c[j] + 1, n)] = True
    if not f[k][n]:
        return None
    g = [[False] * (n + 2) for _ in range(k + 1)]
    g[k][n] = True
    for j in range(k, -1, -1):
        for i in range(n - 1, -1, -1):
            ok = s[i] != 1 and g[j][i + 1]
            if not ok and j < k and fits_block(i, c[j]):
                ok = g[j + 1][min(i + c[j] + 1, n)]
            g[j][i] = ok
    can_white = [False] * n
    black_diff = [0] * (n + 1)
    for j in range(k + 1):
        for i in range(n):
            if not f[j][i]:
                continue
            if s[i] != 1 and g[j][i + 1]:
                can_white[i] = True
            if j < k and fits_block(i, c[j]) and g[j + 1][min(i + c[j] + 1, n)]:
                black_diff[i] += 1
                black_diff[i + c[j]] -= 1
                if i + c[j] < n:
                    can_white[i + c[j]] = True
    out, run = [], 0
    for i in range(n):
        run += black_diff[i]
        b = run > 0
        out.append(s[i] if s[i] != -1 else (1 if b and not can_white[i] else 0 if can_white[i] and not b else -1))
    return out


def line_solvable(p):
    h, w = len(p), len(p[0])
    rows = [clue(r) for r in p]
    cols = [clue([p[y][x] for y in range(h)]) for x in range(w)]
    g = [[-1] * w for _ in range(h)]
    dirty_rows, dirty_cols = set(range(h)), set(range(w))
    while dirty_rows or dirty_cols:
        if dirty_rows:
            y = dirty_rows.pop()
            new = solve_line(rows[y], g[y])
            if new is None:
                return False
            for x in range(w):
                if g[y][x] != new[x]:
                    g[y][x] = new[x]
                    dirty_cols.add(x)
        else:
            x = dirty_cols.pop()
            new = solve_line(cols[x], [g[y][x] for y in range(h)])
            if new is None:
                return False
            for y in range(h):
                if g[y][x] != new[y]:
                    g[y][x] = new[y]
                    dirty_rows.add(y)
    return all(v != -1 for r in g for v in r) and all(g[y][x] == p[y][x] for y in range(h) for x in range(w))


def components(p, colour, diagonal):
    h, w = len(p) + 2, len(p[0]) + 2
    q = [[0] * w] + [[0] + r + [0] for r in p] + [[0] * w]
    seen = [[False] * w for _ in range(h)]
    steps = [(1, 0), (-1, 0), (0, 1), (0, -1)] + ([(1, 1), (1, -1), (-1, 1), (-1, -1)] if diagonal else [])
    count = 0
    for y0 in range(h):
        for x0 in range(w):
            if q[y0][x0] != colour or seen[y0][x0]:
                continue
            count += 1
            seen[y0][x0] = True
            stack = [(x0, y0)]
            while stack:
                x, y = stack.pop()
                for dx, dy in steps:
                    nx, ny = x + dx, y + dy
                    if 0 <= nx < w and 0 <= ny < h and not seen[ny][nx] and q[ny][nx] == colour:
                        seen[ny][nx] = True
                        stack.append((nx, ny))
    return count


def look(before, after):
    h, w = len(before), len(before[0])
    lone = 0
    for y in range(h):
        for x in range(w):
            if after[y][x] and not before[y][x]:
                if not any(before[ny][nx] for ny in range(max(y - 1, 0), min(y + 2, h))
                           for nx in range(max(x - 1, 0), min(x + 2, w)) if (nx, ny) != (x, y)):
                    lone += 1
    return (components(before, 1, True), components(after, 1, True),
            components(before, 0, False), components(after, 0, False), lone)


# ---- the runs ----

os.makedirs(os.path.join(args.out, "fixed"), exist_ok=True)
cases = made_in_code() + icons() + glyphs() + scenes()
if args.names:
    cases = [c for c in cases if any(c[0].startswith(n) for n in args.names)]
print(f"load: {open('/proc/loadavg').read().split()[0]}")
print("| picture | kind | size | line-solvable | look: changes | shapes | regions | lone | kept | s "
      "| --fewest: changes | shapes | regions | lone | kept | s |")
print("|---|---|---|---|---:|---|---|---:|---|---:|---:|---|---|---:|---|---:|")
totals = {}
for name, kind, p in cases:
    h, w = len(p), len(p[0])
    path = os.path.join(args.out, name + ".bmp")
    write_bmp(path, p)
    if line_solvable(p):
        print(f"| {name} | {kind} | {w} x {h} | already | | | | | | | | | | | | |")
        continue
    limit = 20 if w <= 64 and h <= 64 else 60
    cells = []
    for mode, extra in (("look", []), ("fewest", ["--fewest"])):
        fixed = os.path.join(args.out, "fixed", f"{name}-{mode}.bmp")
        if os.path.exists(fixed):
            os.remove(fixed)
        run = subprocess.run([args.tool, "--fix", fixed, "--quiet", "--time-limit", str(limit)] +
                             extra + [path], capture_output=True, text=True)
        report = run.stdout
        seconds = float(re.search(r"^time: ([0-9.]+) s$", report, re.M).group(1))
        changed = re.search(r"^cells changed: (\d+)$", report, re.M)
        t = totals.setdefault((kind, mode), [0, 0, 0, 0])
        t[0] += 1
        if not os.path.exists(fixed):
            cells += ["not fixed", "", "", "", "no", f"{seconds:.2f}"]
            continue
        out = read_bmp(fixed)
        ok = line_solvable(out)
        sb, sa, rb, ra, lone = look(p, out)
        kept = sb == sa and rb == ra and lone == 0
        t[1] += ok and seconds <= limit
        t[2] += kept
        t[3] += int(changed.group(1))
        cells += [changed.group(1) + ("" if ok else " (NOT LINE-SOLVABLE)"), f"{sb} -> {sa}",
                  f"{rb} -> {ra}", str(lone), "yes" if kept else "no", f"{seconds:.2f}"]
    print(f"| {name} | {kind} | {w} x {h} | no | " + " | ".join(cells) + " |", flush=True)
print()
print("| kind | search | fixed | fixed, checked, in time | look kept | mean changes |")
print("|---|---|---:|---:|---:|---:|")
for (kind, mode), (n, good, kept, changes) in sorted(totals.items()):
    print(f"| {kind} | {mode} | {n} | {good} | {kept} | {changes / max(n, 1):.1f} |")
