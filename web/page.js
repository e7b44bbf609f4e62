// The page: opening a picture or a puzzle file, the grid and its clues, the
// check, the fix, the exports and the sheets. The work is the module's
// (nuvrel.js, the command-line tool in a worker); this file only wires the
// controls to it and draws what comes back.
import { DrawGrid, SheetSvg } from "./drawing.js";
import { EncodeBmp1, Nuvrel, ParseClueText, Status } from "./nuvrel.js";

const nuvrel = new Nuvrel();
const $ = (id) => document.getElementById(id);

// What is open: the name, the bytes the tool reads (a BMP picture, or a
// puzzle file), the parsed clues and the picture's cells (1 black) when it
// is a picture.
let current = null;
// The decoded pixels of a PNG, GIF or JPEG, kept to apply another threshold.
let decoded = null;
// The running check's cancel.
let checking = null;
// Object URLs handed out, revoked when replaced.
const urls = new Map();

function Url(key, bytes, type) {
  if (urls.has(key)) URL.revokeObjectURL(urls.get(key));
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  urls.set(key, url);
  return url;
}

function Say(text) {
  $("status").textContent = text;
}

function Complain(text) {
  $("message").textContent = text;
}

function BaseName(name) {
  const slash = name.lastIndexOf("/");
  const base = name.slice(slash + 1);
  const dot = base.lastIndexOf(".");
  return dot > 0 ? base.slice(0, dot) : base;
}

function Show(ids, shown) {
  for (const id of ids) $(id).hidden = !shown;
}

function IsBmp(bytes) {
  return bytes.length === 0 || (bytes[0] === 0x42 && bytes[1] === 0x4d);
}

function IsImage(file, bytes) {
  const png = bytes[0] === 0x89 && bytes[1] === 0x50;
  const gif = bytes[0] === 0x47 && bytes[1] === 0x49 && bytes[2] === 0x46;
  const jpeg = bytes[0] === 0xff && bytes[1] === 0xd8;
  return png || gif || jpeg || (file.type.startsWith("image/") && file.type !== "image/bmp");
}

// The cells of decoded pixels by the tool's rule: black is red, green and
// blue all at most the threshold (0: exactly black); transparent is white.
function Threshold(pixels, threshold) {
  const { width, height, data } = pixels;
  const cells = new Uint8Array(width * height);
  for (let i = 0; i < cells.length; ++i) {
    const p = i * 4;
    cells[i] = data[p + 3] >= 128 && data[p] <= threshold && data[p + 1] <= threshold && data[p + 2] <= threshold ? 1 : 0;
  }
  return cells;
}

async function Decode(file) {
  const bitmap = await createImageBitmap(file);
  const canvas = document.createElement("canvas");
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const g = canvas.getContext("2d", { willReadFrequently: true });
  g.drawImage(bitmap, 0, 0);
  return g.getImageData(0, 0, bitmap.width, bitmap.height);
}

// The .non export's goal line: the picture's cells, row by row.
function GoalOf(nonText, width, height) {
  const line = nonText.split("\n").find((text) => text.startsWith("goal "));
  if (!line) return null;
  const goal = line.slice(5).replace(/"/g, "").trim();
  if (goal.length !== width * height) return null;
  return Uint8Array.from(goal, (c) => (c === "1" ? 1 : 0));
}

function Clear() {
  current = null;
  Complain("");
  Show(["puzzle", "check-box", "fix-box", "print-box", "before-after", "download-fixed"], false);
  $("verdict").textContent = "";
  $("fix-report").textContent = "";
  $("progress").textContent = "";
  $("check-legend").hidden = true;
}

// Reads the bytes as the tool would and shows the puzzle.
async function Load(name, bytes, fromImage) {
  const keepDecoded = decoded;
  Clear();
  decoded = keepDecoded;
  Say(`Reading ${name}...`);
  // The clue text: a BMP's from the tool's reader, a puzzle file's as its
  // export to the clue format.
  const clues = IsBmp(bytes) ? await nuvrel.clues(bytes) : await nuvrel.exportPuzzle(bytes, "text");
  if (!clues.ok) {
    Say("");
    Complain(`${name}: ${clues.message}`);
    return;
  }
  $("download-clues").href = Url("clues", clues.bytes, "text/plain");
  $("download-clues").download = `${BaseName(name)}.txt`;
  const puzzle = ParseClueText(clues.text);
  const non = await nuvrel.exportPuzzle(bytes, "non");
  const cells = non.ok ? GoalOf(non.text, puzzle.width, puzzle.height) : null;
  current = { name, bytes, puzzle, cells, picture: IsBmp(bytes) };
  $("size").textContent =
    `${puzzle.width} x ${puzzle.height} cells` + (fromImage ? ", from the picture's darkest pixels" : "");
  DrawGrid($("grid"), puzzle, cells ? Array.from(cells, (c) => (c ? "black" : "white")) : null);
  Show(["puzzle", "check-box", "print-box"], true);
  // The fix takes a picture, not a puzzle file.
  Show(["fix-box"], current.picture);
  Sheets();
  Say(`${name} read.`);
}

async function Open(file) {
  Complain("");
  const bytes = new Uint8Array(await file.arrayBuffer());
  decoded = null;
  $("threshold-box").hidden = true;
  if (IsImage(file, bytes)) {
    try {
      decoded = await Decode(file);
    } catch {
      Clear();
      Complain(`${file.name}: the browser cannot read this picture.`);
      return;
    }
    decoded.name = file.name;
    $("threshold-box").hidden = false;
    await FromDecoded();
    return;
  }
  await Load(file.name, bytes, false);
}

async function FromDecoded() {
  const threshold = Number($("threshold").value);
  $("threshold-value").textContent = String(threshold);
  const cells = Threshold(decoded, threshold);
  const bmp = EncodeBmp1(decoded.width, decoded.height, cells);
  await Load(decoded.name, bmp, true);
}

// ---- The check

async function Check() {
  if (!current) return;
  const controller = new AbortController();
  checking = controller;
  $("check").disabled = true;
  $("cancel").disabled = false;
  $("verdict").textContent = "";
  $("progress").textContent = "Checking...";
  $("check-legend").hidden = true;
  try {
    const result = await nuvrel.check(current.bytes, {
      timeLimit: Number($("check-time").value) || 60,
      onProgress: (text) => ($("progress").textContent = text.replace(/^nuvrel-clues: /, "")),
      signal: controller.signal,
    });
    $("progress").textContent = "";
    if (!result.ok) {
      Complain(`${current.name}: ${result.message}`);
      return;
    }
    ShowVerdict(result);
  } catch (error) {
    $("progress").textContent = error.name === "AbortError" ? "Check cancelled." : `The check failed: ${error.message}`;
  } finally {
    checking = null;
    $("check").disabled = false;
    $("cancel").disabled = true;
  }
}

function ShowVerdict(result) {
  const box = $("verdict");
  box.textContent = "";
  const verdict = document.createElement("p");
  verdict.className = "verdict";
  verdict.id = "verdict-text";
  verdict.textContent = result.verdict;
  box.append(verdict);
  const lines = [];
  if (result.fields.difficulty) lines.push(`Difficulty: ${result.fields.difficulty}`);
  if (result.fields["line logic decides"]) lines.push(`Line logic decides ${result.fields["line logic decides"]}`);
  if (result.fields.time) lines.push(`Time: ${result.fields.time}`);
  for (const text of lines) {
    const p = document.createElement("p");
    p.textContent = text;
    box.append(p);
  }
  const report = document.createElement("details");
  const summary = document.createElement("summary");
  summary.textContent = "The whole report";
  const pre = document.createElement("pre");
  pre.textContent = result.report;
  report.append(summary, pre);
  box.append(report);
  if (result.cells) {
    DrawGrid($("grid"), current.puzzle, result.cells);
    $("check-legend").hidden = !result.cells.some((c) => c.startsWith("open") || c.startsWith("differs"));
  }
}

// ---- The fix

// The fix's options from the form: the radio's choice, and every control
// with a data-option attribute under its option's name (see nuvrel.js).
function FixOptions() {
  const options = {};
  const keep = document.querySelector('input[name="keep"]:checked').value;
  if (keep) options[keep] = true;
  for (const control of $("fix-options").querySelectorAll("[data-option]")) {
    const name = control.dataset.option;
    if (control.type === "checkbox") options[name] = control.checked;
    else if (control.value !== "") options[name] = Number(control.value);
  }
  return options;
}

async function Fix() {
  if (!current || !current.picture) return;
  $("fix").disabled = true;
  $("fix-report").textContent = "Fixing...";
  Show(["before-after", "download-fixed"], false);
  try {
    const result = await nuvrel.fix(current.bytes, FixOptions());
    $("fix-report").textContent = "";
    if (!result.ok) {
      Complain(`${current.name}: ${result.message}`);
      return;
    }
    const verdict = document.createElement("p");
    verdict.className = "verdict";
    verdict.id = "fix-verdict";
    verdict.textContent = result.report.split("\n")[0];
    const pre = document.createElement("pre");
    pre.textContent = result.report;
    $("fix-report").append(verdict, pre);
    if (result.fixed && current.cells) {
      const { puzzle, cells } = current;
      const after = Array.from(cells, (c) => (c ? "black" : "white"));
      for (const change of result.changes) {
        after[change.row * puzzle.width + change.column] = change.black ? "made-black" : "made-white";
      }
      const fixedPuzzle = ParseClueText((await nuvrel.clues(result.picture)).text);
      DrawGrid($("before"), puzzle, Array.from(cells, (c) => (c ? "black" : "white")));
      DrawGrid($("after"), fixedPuzzle, after);
      $("download-fixed").href = Url("fixed", result.picture, "image/bmp");
      $("download-fixed").download = `${BaseName(current.name)}-fixed.bmp`;
      Show(["before-after", "download-fixed"], true);
    }
  } catch (error) {
    $("fix-report").textContent = `The fix failed: ${error.message}`;
  } finally {
    $("fix").disabled = false;
  }
}

// ---- Exports and sheets

async function Export() {
  if (!current) return;
  const format = $("export-format").value;
  const result = await nuvrel.exportPuzzle(current.bytes, format);
  if (!result.ok) {
    Complain(`${current.name}: ${result.message}`);
    return;
  }
  const link = document.createElement("a");
  link.href = Url("export", result.bytes, "application/octet-stream");
  link.download = `${BaseName(current.name)}.${format}`;
  link.click();
}

function Sheets() {
  const { puzzle, cells, name } = current;
  const base = BaseName(name);
  const puzzleSvg = SheetSvg(puzzle, base, null);
  $("sheet-puzzle").innerHTML = puzzleSvg;
  $("download-puzzle-svg").href = Url("puzzle-svg", puzzleSvg, "image/svg+xml");
  $("download-puzzle-svg").download = `${base}-puzzle.svg`;
  // The answer is the picture; a puzzle file without one has none to show.
  const answer = cells !== null;
  Show(["print-answer", "download-answer-svg"], answer);
  if (answer) {
    const answerSvg = SheetSvg(puzzle, `${base}: answer`, cells);
    $("sheet-answer").innerHTML = answerSvg;
    $("download-answer-svg").href = Url("answer-svg", answerSvg, "image/svg+xml");
    $("download-answer-svg").download = `${base}-answer.svg`;
  }
}

function Print(which) {
  document.body.classList.add(`print-${which}`);
  window.print();
  document.body.classList.remove(`print-${which}`);
}

// ---- Wiring

async function Guarded(work) {
  try {
    await work();
  } catch (error) {
    Complain(`Something went wrong: ${error.message}`);
  }
}

$("file").addEventListener("change", () => {
  const file = $("file").files[0];
  if (file) Guarded(() => Open(file));
});
const drop = $("drop");
for (const type of ["dragenter", "dragover"]) {
  document.addEventListener(type, (event) => {
    event.preventDefault();
    drop.classList.add("over");
  });
}
document.addEventListener("dragleave", () => drop.classList.remove("over"));
document.addEventListener("drop", (event) => {
  event.preventDefault();
  drop.classList.remove("over");
  const file = event.dataTransfer.files[0];
  if (file) Guarded(() => Open(file));
});
$("threshold").addEventListener("change", () => decoded && Guarded(FromDecoded));
$("threshold").addEventListener("input", () => ($("threshold-value").textContent = $("threshold").value));
$("check").addEventListener("click", () => Guarded(Check));
$("cancel").addEventListener("click", () => checking && checking.abort());
$("fix").addEventListener("click", () => Guarded(Fix));
$("export").addEventListener("click", () => Guarded(Export));
$("print-puzzle").addEventListener("click", () => Print("puzzle"));
$("print-answer").addEventListener("click", () => Print("answer"));

// Working offline once loaded: the page's files kept by a service worker.
if ("serviceWorker" in navigator && window.isSecureContext) {
  navigator.serviceWorker.register("offline.js").catch(() => {});
}

// For the tests and scripts: the module the page uses, and Status.
window.nuvrelPage = { nuvrel, Status, ready: true };
