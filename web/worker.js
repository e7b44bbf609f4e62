// The worker that runs the core (nuvrel-core.js: the command-line tool
// compiled to WebAssembly) away from the page, so that a long check never
// freezes it. It takes one request at a time: the tool's arguments, the
// files to put in its file system first and the names to read back after;
// it answers with the exit status, standard output and error and those
// files, and while a check runs, its progress line. Cancelling is the
// caller's: it ends the worker and starts another.
//
// A classic worker in the browser; under Node a worker_threads worker.
"use strict";

let port;
let loadCore;
if (typeof importScripts === "function") {
  importScripts("nuvrel-core.js");
  port = self;
  loadCore = self.NuvrelCore;
} else {
  port = require("node:worker_threads").parentPort;
  loadCore = require("./nuvrel-core.js");
}

const kFolder = "/work";
const kCarriageReturn = 13;
const kNewline = 10;

// The module and the sinks its standard streams write into.
let core = null;
let sinks = null;

async function Core() {
  if (core) return core;
  sinks = { out: null, err: null };
  core = await loadCore({
    stdout: (byte) => byte !== null && sinks.out(byte),
    stderr: (byte) => byte !== null && sinks.err(byte),
  });
  core.FS.mkdir(kFolder);
  return core;
}

function Text(bytes) {
  return new TextDecoder().decode(new Uint8Array(bytes));
}

// Runs the tool once. Standard error's progress line (text after a carriage
// return, rewritten in place) goes out as progress and is left out of the
// error text, as a terminal would show it once the check is done.
async function Run(request) {
  const module = await Core();
  const out = [];
  const err = [];
  let lineStart = 0;
  sinks.out = (byte) => out.push(byte);
  sinks.err = (byte) => {
    if (byte === kCarriageReturn) {
      const line = Text(err.slice(lineStart)).trim();
      if (line !== "") port.postMessage({ id: request.id, progress: line });
      err.length = lineStart;
      return;
    }
    err.push(byte);
    if (byte === kNewline) lineStart = err.length;
  };
  module.stderrIsTerminal = Boolean(request.progress);

  // The file system takes the bytes as they are, without a copy: they are
  // the worker's own, copied or moved to it with the request.
  for (const [name, bytes] of Object.entries(request.files || {})) {
    const stream = module.FS.open(`${kFolder}/${name}`, "w");
    module.FS.write(stream, bytes, 0, bytes.length, 0, true);
    module.FS.close(stream);
  }
  const args = request.args.map((arg) => arg.replaceAll("{dir}", kFolder));
  const pointers = args.map((arg) => {
    const size = module.lengthBytesUTF8(arg) + 1;
    const pointer = module._malloc(size);
    module.stringToUTF8(arg, pointer, size);
    return pointer;
  });
  const argv = module._malloc(4 * Math.max(pointers.length, 1));
  pointers.forEach((pointer, i) => module.setValue(argv + 4 * i, pointer, "i32"));
  let status;
  try {
    status = module._nuvrel_run(pointers.length, argv);
  } finally {
    pointers.forEach((pointer) => module._free(pointer));
    module._free(argv);
  }
  const files = {};
  for (const name of module.FS.readdir(kFolder)) {
    if (name === "." || name === "..") continue;
    const path = `${kFolder}/${name}`;
    if ((request.outputs || []).includes(name)) files[name] = module.FS.readFile(path);
    module.FS.unlink(path);
  }
  err.length = lineStart;
  return { status, stdout: Text(out), stderr: Text(err), files };
}

const Receive = async (request) => {
  try {
    const answer = await Run(request);
    const transfer = Object.values(answer.files).map((bytes) => bytes.buffer);
    port.postMessage({ id: request.id, answer }, transfer);
  } catch (error) {
    // The module itself failed (it ran out of memory, or aborted): a fresh
    // one serves the next request.
    core = null;
    port.postMessage({ id: request.id, failure: String(error && error.message ? error.message : error) });
  }
};
if (typeof importScripts === "function") {
  self.onmessage = (event) => Receive(event.data);
} else {
  port.on("message", Receive);
}
