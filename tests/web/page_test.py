#!/usr/bin/python3
"""The page in a real browser: Debian's chromium, headless, driven through
chromium-driver by selenium. The walk a user takes, each step held to the
Linux build's nuvrel-clues: open a picture and read its clues, check it,
fix a drawing, open a PNG, cancel a long check, open a damaged file (its
message, and the page still usable). Leaves a screenshot of the page after
a check in the web build's folder (screenshot.png).

page_test.py LINUX_BUILD WEB_BUILD"""
import functools
import http.server
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

linux_build, web_build = sys.argv[1:3]
tool = os.path.join(linux_build, "nuvrel-clues")
work = tempfile.mkdtemp(prefix="nuvrel-page-")
failures = []


def expect(what, actual, expected):
    if actual != expected:
        failures.append(what)
        print(f"FAIL {what}: {actual!r:.300}\n  expected {expected!r:.300}")


def native(*args):
    run = subprocess.run([tool, *args], cwd=work, capture_output=True)
    return run.returncode, run.stdout, run.stderr.decode().split("\n")[0]


def bmp1(width, height, black):
    """A 1-bit BMP, black the palette's first colour; black(x, y) says."""
    stride = (width + 31) // 32 * 4
    rows = bytearray()
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            if not black(x, y):
                row[x >> 3] |= 0x80 >> (x & 7)
        rows += row
    header = struct.pack("<2sIHHI", b"BM", 62 + len(rows), 0, 0, 62)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, len(rows), 0, 0, 2, 0)
    return header + info + bytes([0, 0, 0, 0, 255, 255, 255, 0]) + bytes(rows)


def png(width, height, grey):
    """An 8-bit RGB PNG; grey(x, y) gives each pixel's level."""
    raw = b"".join(b"\0" + bytes(v for x in range(width) for v in [grey(x, y)] * 3) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def write(name, data):
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


# The pictures: a seed of the Linux build, a drawing to fix, a photo-like
# PNG whose dark pixels are not exactly black, a picture whose check runs
# long, and a damaged copy.
subprocess.run([os.path.join(linux_build, "fuzz", "fuzz_seeds"), work], check=True, capture_output=True)
heart = write("heart.bmp", bmp1(12, 10, lambda x, y: (x - 5.5) ** 2 + (y - 4.5) ** 2 * 1.6 < 22 and (x + y) % 7 != 0))
drawing = write("drawing.bmp", bmp1(8, 8, lambda x, y: (y * 8 + x) * 7 % 5 == 0))
photo = write("photo.png", png(10, 6, lambda x, y: 40 if (x + y) % 3 == 0 else 230))
photo_bmp = write("photo.bmp", bmp1(10, 6, lambda x, y: (x + y) % 3 == 0))
# Noise from the module test's congruential generator, worked out in
# doubles as JavaScript does: its check runs until the time limit.
seed = 7
cells = []
for _ in range(600 * 600):
    seed = int(float(seed) * 1103515245.0 + 12345.0) % 2**32
    cells.append((seed >> 16) % 100 < 70)
noise = write("noise.bmp", bmp1(600, 600, lambda x, y: cells[y * 600 + x]))
with open(heart, "rb") as f:
    damaged = write("damaged.bmp", f.read()[:30])


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=web_build))
threading.Thread(target=server.serve_forever, daemon=True).start()
url = f"http://127.0.0.1:{server.server_address[1]}/index.html"

options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for flag in ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
             "--disable-component-update", "--no-first-run", "--disable-sync",
             f"--user-data-dir={work}/profile", "--window-size=1280,1400"]:
    options.add_argument(flag)
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
wait = WebDriverWait(driver, 60)


def element(id_):
    return driver.find_element(By.ID, id_)


def text_of(id_):
    return element(id_).text


def open_file(path):
    element("file").send_keys(path)


def wait_status(name):
    wait.until(lambda d: text_of("status") == f"{name} read." or text_of("message") != "")


def blob(link_id):
    """The bytes a download link of the page holds."""
    return bytes(driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "fetch(document.getElementById(arguments[0]).href).then(r => r.arrayBuffer())"
        ".then(b => done(Array.from(new Uint8Array(b))));", link_id))


try:
    driver.get(url)
    wait.until(lambda d: d.execute_script("return window.nuvrelPage && window.nuvrelPage.ready"))

    # A picture: its clues, the clue file's bytes and name.
    open_file(heart)
    wait_status("heart.bmp")
    status, clue_bytes, _ = native(heart, "-")
    expect("picture: clue file", blob("download-clues"), clue_bytes)
    expect("picture: clue file name", element("download-clues").get_attribute("download"), "heart.txt")
    expect("picture: size", text_of("size"), "12 x 10 cells")

    # Its check: the verdict line and the difficulty, as the tool's.
    element("check-time").clear()
    element("check-time").send_keys("20")
    element("check").click()
    wait.until(lambda d: d.find_elements(By.ID, "verdict-text"))
    _, report, _ = native("--check", "--quiet", heart)
    expect("check: verdict", text_of("verdict-text"), report.decode().split("\n")[0])
    difficulty = [line for line in report.decode().split("\n") if line.startswith("difficulty: ")]
    if difficulty:
        expect("check: difficulty", f"Difficulty: {difficulty[0][12:]}" in text_of("verdict"), True)
    driver.save_screenshot(os.path.join(web_build, "screenshot.png"))

    # A fix with an option, as the tool's: the report's first line, the
    # fixed picture's bytes, before and after shown.
    open_file(drawing)
    wait_status("drawing.bmp")
    driver.find_element(By.CSS_SELECTOR, 'input[name="keep"][value="keepBlack"]').click()
    element("fix").click()
    wait.until(lambda d: d.find_elements(By.ID, "fix-verdict"))
    status, report, _ = native("--fix", "fixed.bmp", "--keep-black", drawing)
    expect("fix: verdict", text_of("fix-verdict"), report.decode().split("\n")[0])
    if status == 0 and "cells changed: 0" not in report.decode():
        with open(os.path.join(work, "fixed.bmp"), "rb") as f:
            expect("fix: fixed picture", blob("download-fixed"), f.read())
        expect("fix: before and after shown", element("before-after").is_displayed(), True)

    # A PNG goes through the same rule: nothing is exactly black, so the
    # grid is empty until the threshold takes the dark pixels.
    open_file(photo)
    wait_status("photo.png")
    expect("png: threshold offered", element("threshold-box").is_displayed(), True)
    driver.execute_script(
        "const t = document.getElementById('threshold'); t.value = 128;"
        "t.dispatchEvent(new Event('change'));")
    wait.until(lambda d: text_of("status") == "photo.png read." and "darkest" in text_of("size"))
    wait.until(lambda d: blob("download-clues") == native(photo_bmp, "-")[1])
    expect("png: clue file name", element("download-clues").get_attribute("download"), "photo.txt")

    # A long check tells its progress and stops on Cancel; the page works on.
    open_file(noise)
    wait_status("noise.bmp")
    element("check").click()
    wait.until(lambda d: " open" in text_of("progress"))
    element("cancel").click()
    wait.until(lambda d: text_of("progress") == "Check cancelled.")
    expect("cancel: check enabled again", element("check").is_enabled(), True)

    # A damaged file: the tool's message, and the page still usable.
    open_file(damaged)
    wait.until(lambda d: text_of("message") != "")
    expect("damaged: message", text_of("message"), "damaged.bmp: " + native(damaged, "-")[2].removeprefix("nuvrel-clues: "))
    expect("damaged: no puzzle shown", element("puzzle").is_displayed(), False)
    open_file(heart)
    wait_status("heart.bmp")
    expect("after a damaged file: clue file", blob("download-clues"), clue_bytes)
    expect("after a damaged file: message gone", text_of("message"), "")
finally:
    driver.quit()
    server.shutdown()
    shutil.rmtree(work, ignore_errors=True)

print("page tests passed" if not failures else f"{len(failures)} page checks failed")
sys.exit(1 if failures else 0)
