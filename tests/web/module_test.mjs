// The JavaScript module (nuvrel.js and its worker) under Node, held to the
// Linux build's nuvrel-clues on a few pictures of the seed layouts, good and
// damaged: the clue bytes, the messages, the check's verdict and marked
// cells, the fix's changes and picture, the exports. Then a long check's
// progress and its cancel, and a picture encoded by the module itself.
// node module_test.mjs LINUX_BUILD WEB_BUILD
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [linuxBuild, webBuild] = process.argv.slice(2);
const { Nuvrel, EncodeBmp1, MarkCells, ParseClueText, Status } = await import(
  pathToFileURL(path.join(webBuild, "nuvrel.js"))
);
const tool = path.join(linuxBuild, "nuvrel-clues");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "nuvrel-module-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));
execFileSync(path.join(linuxBuild, "fuzz", "fuzz_seeds"), [work]);

let failures = 0;
function Expect(what, actual, expected) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) {
    console.log(`FAIL ${what}: ${a.slice(0, 300)}\n  expected ${e.slice(0, 300)}`);
    ++failures;
  }
}
function Native(args) {
  const run = spawnSync(tool, args, { cwd: work });
  return {
    status: run.status,
    stdout: run.stdout.toString(),
    message: run.stderr.toString().split("\n")[0].replace(/^nuvrel-clues: /, ""),
  };
}
function File(name) {
  return new Uint8Array(fs.readFileSync(path.join(work, name)));
}
function Cut(bytes, size) {
  return bytes.slice(0, size);
}

const nuvrel = new Nuvrel();
const picture = File("core_pal1_2");
const large = File("v5_124_rgb24_2");

// The clue text: good pictures and damaged ones, the native tool's bytes
// and messages. A damaged file's message names no file, so that the names
// the module gives its files do not show.
const clueCases = [
  ["a 1-bit picture", picture],
  ["a 24-bit picture", large],
  ["a picture cut in its header", Cut(large, 10)],
  ["a picture one byte short", Cut(large, large.length - 1)],
  ["another signature", Uint8Array.from([0x58, 0x58, ...large.slice(2)])],
  ["no bytes at all", new Uint8Array()],
];
for (const [what, bytes] of clueCases) {
  fs.writeFileSync(path.join(work, "case.bmp"), bytes);
  const native = Native(["case.bmp", "case.txt"]);
  const result = await nuvrel.clues(bytes);
  Expect(`clues of ${what}: status`, result.status, native.status);
  Expect(`clues of ${what}: message`, result.message, native.status === 0 ? "" : native.message);
  if (native.status === 0) {
    Expect(`clues of ${what}: bytes`, Array.from(result.bytes), Array.from(File("case.txt")));
  }
}

// The check: its report but the time, and the cells of the marked picture.
const withoutTime = (report) => report.replace(/^time: .*$/m, "");
for (const [what, bytes] of [["a picture", picture], ["a damaged one", Cut(picture, 20)]]) {
  fs.writeFileSync(path.join(work, "case.bmp"), bytes);
  const native = Native(["--check", "--quiet", "--mark", "mark.bmp", "case.bmp"]);
  const result = await nuvrel.check(bytes, { timeLimit: 10 });
  Expect(`check of ${what}: status`, result.status, native.status);
  Expect(`check of ${what}: report`, withoutTime(result.report), withoutTime(native.stdout));
  Expect(`check of ${what}: message`, result.message, native.status === 1 ? native.message : "");
  if (native.status === 0) {
    Expect(`check of ${what}: cells`, result.cells, MarkCells(File("mark.bmp"), result.width, result.height));
  }
}

// A puzzle with two solutions, as a .non file the module exports: the
// check marks the cells where they differ.
const twoWays = EncodeBmp1(2, 2, [1, 0, 0, 1]);
const non = await nuvrel.exportPuzzle(twoWays, "non");
fs.writeFileSync(path.join(work, "case.bmp"), twoWays);
Expect("export to .non", non.text, Native(["--format", "non", "case.bmp", "-"]).stdout);
const multiple = await nuvrel.check(non.bytes);
Expect("check of a .non file: status", multiple.status, Status.multiple);
Expect("check of a .non file: cells", multiple.cells, [
  "differs-black",
  "differs-white",
  "differs-white",
  "differs-black",
]);
for (const format of ["xml", "nin", "text"]) {
  const exported = await nuvrel.exportPuzzle(non.bytes, format);
  fs.writeFileSync(path.join(work, "case.non"), non.bytes);
  Expect(`export of .non to ${format}`, exported.text, Native(["--format", format, "case.non", "-"]).stdout);
}

// The fix, with its options spelt as the tool's: the same report but the
// time, and the same fixed picture.
const drawing = EncodeBmp1(8, 8, Array.from({ length: 64 }, (_, c) => ((c * 7) % 5 === 0 ? 1 : 0)));
for (const options of [{}, { keepBlack: true }, { keepWhite: true, timeLimit: 5 }, { fewest: true }]) {
  fs.writeFileSync(path.join(work, "case.bmp"), drawing);
  const flags = [];
  if (options.keepBlack) flags.push("--keep-black");
  if (options.keepWhite) flags.push("--keep-white");
  if (options.fewest) flags.push("--fewest");
  if (options.timeLimit) flags.push("--time-limit", String(options.timeLimit));
  const native = Native(["--fix", "fixed.bmp", ...flags, "case.bmp"]);
  const result = await nuvrel.fix(drawing, options);
  const what = `fix with ${JSON.stringify(options)}`;
  Expect(`${what}: status`, result.status, native.status);
  Expect(`${what}: report`, withoutTime(result.report), withoutTime(native.stdout));
  if (native.status === 0) Expect(`${what}: picture`, Array.from(result.picture), Array.from(File("fixed.bmp")));
  Expect(`${what}: changes listed`, result.changes.length, (native.stdout.match(/^change: /gm) || []).length);
}
const notPicture = await nuvrel.fix(non.bytes);
Expect("fix of a puzzle file", [notPicture.status, notPicture.message.endsWith("--fix takes a BMP picture, not a puzzle file.")], [1, true]);

// The clue text parsed, as the page draws it.
Expect("clue text parsed", ParseClueText((await nuvrel.clues(twoWays)).text), {
  width: 2,
  height: 2,
  columns: [[1], [1]],
  rows: [[1], [1]],
});

// A long check tells its progress, and cancelling it ends it at once; the
// next call runs in a fresh worker.
let seed = 7;
const noise = Array.from({ length: 600 * 600 }, () => {
  seed = (seed * 1103515245 + 12345) >>> 0;
  return (seed >>> 16) % 100 < 70 ? 1 : 0;
});
const controller = new AbortController();
const progress = [];
const started = Date.now();
const long = nuvrel.check(EncodeBmp1(600, 600, noise), {
  timeLimit: 60,
  signal: controller.signal,
  onProgress: (text) => {
    progress.push(text);
    controller.abort();
  },
});
const outcome = await long.then(
  () => "finished",
  (error) => error.name,
);
Expect("long check: cancelled", outcome, "AbortError");
Expect("long check: progress told", /^nuvrel-clues: (line logic|probing|search), \d+ cells? open/.test(progress[0] || ""), true);
Expect("long check: cancelled well before its time limit", Date.now() - started < 30000, true);
Expect("after a cancel", (await nuvrel.clues(picture)).ok, true);

nuvrel.close();
console.log(failures === 0 ? "module tests passed" : `${failures} module checks failed`);
process.exit(failures === 0 ? 0 : 1);
