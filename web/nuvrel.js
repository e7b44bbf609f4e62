// Nuvrel's JavaScript module: the clue text, the check, the fix and the
// exports of a picture or a puzzle file, in the browser or under Node. The
// work is the command-line tool's own (nuvrel-core.js, compiled to
// WebAssembly), run in a worker (worker.js) so that a page never freezes:
// the same bytes, reports and messages as nuvrel-clues.
//
//   import { Nuvrel } from "./nuvrel.js";
//   const nuvrel = new Nuvrel();
//   const clues = await nuvrel.clues(bmpBytes);      // { ok, bytes, message }
//   const check = await nuvrel.check(bytes, { timeLimit: 10, onProgress, signal });
//   const fix = await nuvrel.fix(bmpBytes, { keepBlack: true, timeLimit: 30 });
//   const non = await nuvrel.exportPuzzle(bytes, "non");
//   nuvrel.close();
//
// Every call takes the input's bytes (a Uint8Array) and resolves with an
// object that says whether the tool succeeded; a failure to read the input
// is a result with the tool's message, not an exception. A call rejects only
// when it is cancelled (its AbortSignal fires: the error's name is
// "AbortError") or the worker itself fails.

const isNode = typeof process !== "undefined" && Boolean(process.versions && process.versions.node);

// Exit statuses of the tool.
export const Status = Object.freeze({
  success: 0,
  failure: 1,
  usage: 2,
  multiple: 3,
  none: 4,
  unknown: 5,
  notFixed: 6,
});

// The fix's options as the command line spells them: each key of the
// options object maps onto its option, so that a new option of the tool is
// one more line here. A flag's value is true or false; a valued option's
// value goes after it.
const kFixOptions = {
  keepBlack: { flag: "--keep-black" },
  keepWhite: { flag: "--keep-white" },
  fewest: { flag: "--fewest" },
  timeLimit: { option: "--time-limit" },
};
const kCheckOptions = {
  timeLimit: { option: "--time-limit" },
};

function OptionArgs(options, table) {
  const args = [];
  for (const [key, value] of Object.entries(options)) {
    const spelling = table[key];
    if (!spelling || value === undefined || value === null || value === false) continue;
    if (spelling.flag) {
      args.push(spelling.flag);
    } else {
      args.push(spelling.option, String(value));
    }
  }
  return args;
}

function AbortError() {
  const error = new Error("cancelled");
  error.name = "AbortError";
  return error;
}

// The failure line "nuvrel-clues: MESSAGE" without the program's name.
function Message(stderr) {
  const line = stderr.split("\n").find((text) => text.trim() !== "") || "";
  return line.replace(/^nuvrel-clues: /, "");
}

// What a run that writes one file answers: { ok, status, bytes, text,
// message }, the file's bytes also as text.
function FileAnswer(answer, name) {
  const bytes = answer.files[name] || new Uint8Array();
  return {
    ok: answer.status === Status.success,
    status: answer.status,
    bytes,
    text: new TextDecoder().decode(bytes),
    message: Message(answer.stderr),
  };
}

// "key: value" lines of a report, keyed by their key.
function ReportFields(report) {
  const fields = {};
  for (const line of report.split("\n")) {
    const colon = line.indexOf(": ");
    if (colon > 0 && !line.startsWith(" ")) fields[line.slice(0, colon)] = line.slice(colon + 2);
  }
  return fields;
}

// The cells of a --mark picture (24-bit BMP, bottom-up, each cell a square
// of `pixels` pixels inside grid lines one pixel wide), by their colour.
const kMarkColours = {
  "0,0,0": "black",
  "255,255,255": "white",
  "0,0,170": "open-black",
  "170,200,255": "open-white",
  "200,0,0": "differs-black",
  "255,170,170": "differs-white",
  "0,130,0": "made-black",
  "170,230,170": "made-white",
};

export function MarkCells(bmp, width, height) {
  const view = new DataView(bmp.buffer, bmp.byteOffset, bmp.byteLength);
  const offset = view.getUint32(10, true);
  const sideX = view.getInt32(18, true);
  const sideY = Math.abs(view.getInt32(22, true));
  const bottomUp = view.getInt32(22, true) > 0;
  const stride = Math.floor((sideX * 3 + 3) / 4) * 4;
  const pixels = Math.round((sideX - 1) / width) - 1;
  const cells = new Array(width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const px = x * (pixels + 1) + 1;
      const py = y * (pixels + 1) + 1;
      const row = bottomUp ? sideY - 1 - py : py;
      const at = offset + row * stride + px * 3;
      const key = `${bmp[at + 2]},${bmp[at + 1]},${bmp[at]}`;
      cells[y * width + x] = kMarkColours[key] || "white";
    }
  }
  return cells;
}

// The clue text, parsed: the size, then each column's and each row's runs.
export function ParseClueText(text) {
  const lines = text.split(/\r?\n/);
  const [width, height] = lines[0].split(" ").map(Number);
  const runs = (line) =>
    line
      .split(" ")
      .filter((word) => word !== "" && word !== "0")
      .map(Number);
  const columns = lines.slice(1, 1 + width).map(runs);
  const rows = lines.slice(1 + width, 1 + width + height).map(runs);
  return { width, height, columns, rows };
}

// A black-and-white BMP file (1 bit a pixel, black the palette's first
// colour, RGB 0 0 0) of `cells`, row by row from the top, nonzero black:
// how a picture the browser decoded (PNG, GIF, JPEG) reaches the reader.
export function EncodeBmp1(width, height, cells) {
  const stride = Math.floor((width + 31) / 32) * 4;
  const offset = 14 + 40 + 8;
  const size = offset + stride * height;
  const bytes = new Uint8Array(size);
  const view = new DataView(bytes.buffer);
  bytes[0] = 0x42;
  bytes[1] = 0x4d;
  view.setUint32(2, size, true);
  view.setUint32(10, offset, true);
  view.setUint32(14, 40, true);
  view.setInt32(18, width, true);
  view.setInt32(22, height, true);
  view.setUint16(26, 1, true);
  view.setUint16(28, 1, true);
  view.setUint32(34, stride * height, true);
  view.setUint32(46, 2, true);
  // Palette: black, then white (blue, green, red, zero).
  bytes.set([255, 255, 255, 0], 58);
  for (let y = 0; y < height; ++y) {
    const row = offset + (height - 1 - y) * stride;
    for (let x = 0; x < width; ++x) {
      if (!cells[y * width + x]) bytes[row + (x >> 3)] |= 0x80 >> (x & 7);
    }
  }
  return bytes;
}

export class Nuvrel {
  // `workerUrl`: where worker.js is, beside this file unless told.
  constructor({ workerUrl } = {}) {
    this.workerUrl = workerUrl || new URL("./worker.js", import.meta.url);
    this.worker = null;
    this.pending = new Map();
    this.nextId = 1;
  }

  async Worker() {
    if (this.worker) return this.worker;
    const onMessage = (data) => {
      const call = this.pending.get(data.id);
      if (!call) return;
      if (data.progress !== undefined) {
        if (call.onProgress) call.onProgress(data.progress);
        return;
      }
      this.pending.delete(data.id);
      if (data.failure !== undefined) call.reject(new Error(data.failure));
      else call.resolve(data.answer);
    };
    if (isNode) {
      const { Worker } = await import("node:worker_threads");
      const { fileURLToPath } = await import("node:url");
      const url = this.workerUrl;
      const path = url instanceof URL ? fileURLToPath(url) : url;
      this.worker = new Worker(path);
      this.worker.on("message", onMessage);
    } else {
      this.worker = new Worker(this.workerUrl);
      this.worker.onmessage = (event) => onMessage(event.data);
    }
    return this.worker;
  }

  // Runs the tool with `args` ("{dir}/" names a file of its folder):
  // `files` are written there first, `outputs` read back. Resolves with
  // { status, stdout, stderr, files }.
  async run(args, { files = {}, outputs = [], onProgress, signal } = {}) {
    if (signal && signal.aborted) throw AbortError();
    const worker = await this.Worker();
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, onProgress });
      if (signal) {
        signal.addEventListener("abort", () => {
          if (!this.pending.has(id)) return;
          // The tool cannot be stopped inside its work: the worker goes,
          // and the next call starts another.
          this.close();
          reject(AbortError());
        });
      }
      worker.postMessage({ id, args, files, outputs, progress: Boolean(onProgress) });
    });
  }

  // Ends the worker; calls still running reject.
  close() {
    if (!this.worker) return;
    this.worker.terminate();
    this.worker = null;
    for (const call of this.pending.values()) call.reject(AbortError());
    this.pending.clear();
  }

  // The clue text of a BMP picture: { ok, status, bytes, text, message }.
  async clues(picture) {
    const answer = await this.run(["--", "{dir}/picture.bmp", "{dir}/clues.txt"], {
      files: { "picture.bmp": picture },
      outputs: ["clues.txt"],
    });
    return FileAnswer(answer, "clues.txt");
  }

  // The check of a picture or a puzzle file (.non, .nin, XML, clue text).
  // options: timeLimit (seconds), onProgress(text), signal. Resolves with
  // { ok, status, verdict, report, fields, width, height, cells, message }:
  // `cells` from the check's marked picture ("open-black", "differs-white"
  // and so on, row by row), when it has one.
  async check(input, { onProgress, signal, ...options } = {}) {
    const args = ["--check", ...OptionArgs(options, kCheckOptions), "--mark", "{dir}/mark.bmp"];
    if (!onProgress) args.push("--quiet");
    args.push("--", "{dir}/input");
    const answer = await this.run(args, {
      files: { input },
      outputs: ["mark.bmp"],
      onProgress,
      signal,
    });
    const fields = ReportFields(answer.stdout);
    const [width, height] = (fields.size || "0 x 0").split(" x ").map(Number);
    const mark = answer.files["mark.bmp"];
    return {
      ok: answer.status !== Status.failure && answer.status !== Status.usage,
      status: answer.status,
      verdict: answer.stdout.split("\n")[0],
      report: answer.stdout,
      fields,
      width,
      height,
      cells: mark ? MarkCells(mark, width, height) : null,
      message: Message(answer.stderr),
    };
  }

  // The fix of a BMP picture. options: keepBlack, keepWhite, fewest
  // (the fewest changes, whatever they do to the drawing's look), timeLimit and
  // any other option of the tool's --fix listed above; signal. Resolves
  // with { ok, status, fixed, report, fields, changes, picture, message }:
  // `changes` as { row, column, black } counted from 0, `picture` the fixed
  // picture as a BMP file (1 bit a pixel).
  async fix(picture, { signal, ...options } = {}) {
    const args = [
      "--fix",
      "{dir}/fixed.bmp",
      ...OptionArgs(options, kFixOptions),
      "--",
      "{dir}/picture.bmp",
    ];
    const answer = await this.run(args, {
      files: { "picture.bmp": picture },
      outputs: ["fixed.bmp"],
      signal,
    });
    const changes = [];
    for (const line of answer.stdout.split("\n")) {
      const match = /^change: (\d+) (\d+) (black|white)$/.exec(line);
      if (match) changes.push({ row: Number(match[1]) - 1, column: Number(match[2]) - 1, black: match[3] === "black" });
    }
    return {
      ok: answer.status === Status.success || answer.status === Status.notFixed,
      status: answer.status,
      fixed: answer.status === Status.success,
      report: answer.stdout,
      fields: ReportFields(answer.stdout),
      changes,
      picture: answer.files["fixed.bmp"] || null,
      message: Message(answer.stderr),
    };
  }

  // The puzzle of a picture or a puzzle file in `format`: "text", "non",
  // "xml" or "nin". Resolves with { ok, status, bytes, text, message }.
  async exportPuzzle(input, format) {
    const answer = await this.run(["--format", format, "--", "{dir}/input", "{dir}/output"], {
      files: { input },
      outputs: ["output"],
    });
    return FileAnswer(answer, "output");
  }
}
