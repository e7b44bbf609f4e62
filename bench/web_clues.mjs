// node bench/web_clues.mjs WEB_BUILD RUNS PICTURE: the best time of the
// module's clues() on the picture, in ms, once the module is loaded and has
// run once: what a page already open takes (the picture handed to the
// worker and the clue text back included).
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [web, runs, picture] = process.argv.slice(2);
const { Nuvrel } = await import(pathToFileURL(path.join(web, "nuvrel.js")));
const nuvrel = new Nuvrel();
const bytes = new Uint8Array(fs.readFileSync(picture));
await nuvrel.clues(bytes);
let best = Infinity;
for (let i = 0; i < Number(runs); ++i) {
  const start = performance.now();
  const result = await nuvrel.clues(bytes);
  best = Math.min(best, performance.now() - start);
  if (!result.ok) throw new Error(result.message);
}
nuvrel.close();
console.log(Math.round(best));
