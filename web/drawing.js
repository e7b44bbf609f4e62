// The page's drawings: the grid with its clues on a canvas, cells in the
// colours of a check or a fix, and the puzzle and answer sheets as SVG (to
// print and to download). A file of its own so that page.js stays about
// what the user does.

// Colours of a cell by its state: as the tool's marked pictures draw them.
export const kCellColours = {
  black: "#000000",
  white: "#ffffff",
  "open-black": "#0000aa",
  "open-white": "#aac8ff",
  "differs-black": "#c80000",
  "differs-white": "#ffaaaa",
  "made-black": "#008200",
  "made-white": "#aae6aa",
};

// Largest canvas side the grid is drawn on, in CSS pixels.
const kMostSide = 1400;

function CellSize(puzzle) {
  const clueCells = ClueDepth(puzzle);
  const longest = Math.max(puzzle.width + clueCells.left, puzzle.height + clueCells.top);
  return Math.max(1, Math.min(28, Math.floor(kMostSide / longest)));
}

// How many clue numbers the longest row and column have.
function ClueDepth(puzzle) {
  const longest = (lines) => lines.reduce((most, runs) => Math.max(most, runs.length), 1);
  return { left: longest(puzzle.rows), top: longest(puzzle.columns) };
}

// Draws the grid: cells in their states' colours (an array of state names,
// row by row, or null for an empty grid), grid lines with a bold one every
// five cells, and the clues above and to the left when the cells are large
// enough to read them.
export function DrawGrid(canvas, puzzle, cells) {
  const size = CellSize(puzzle);
  const withClues = size >= 10;
  const depth = withClues ? ClueDepth(puzzle) : { left: 0, top: 0 };
  const left = depth.left * size;
  const top = depth.top * size;
  const width = left + puzzle.width * size + 2;
  const height = top + puzzle.height * size + 2;
  const scale = window.devicePixelRatio || 1;
  canvas.width = Math.ceil(width * scale);
  canvas.height = Math.ceil(height * scale);
  canvas.style.width = `${width}px`;
  canvas.style.height = `${height}px`;
  const g = canvas.getContext("2d");
  g.setTransform(scale, 0, 0, scale, 0, 0);
  g.fillStyle = "#ffffff";
  g.fillRect(0, 0, width, height);
  if (cells) {
    for (let y = 0; y < puzzle.height; ++y) {
      for (let x = 0; x < puzzle.width; ++x) {
        const state = cells[y * puzzle.width + x];
        if (state === "white") continue;
        g.fillStyle = kCellColours[state] || "#000000";
        g.fillRect(left + x * size, top + y * size, size, size);
      }
    }
  }
  if (size >= 4) {
    for (const [count, along] of [
      [puzzle.width, true],
      [puzzle.height, false],
    ]) {
      for (let i = 0; i <= count; ++i) {
        const bold = i % 5 === 0 || i === count;
        g.strokeStyle = bold ? "#333333" : "#bbbbbb";
        g.lineWidth = bold ? 2 : 1;
        g.beginPath();
        if (along) {
          g.moveTo(left + i * size + 0.5, top);
          g.lineTo(left + i * size + 0.5, top + puzzle.height * size);
        } else {
          g.moveTo(left, top + i * size + 0.5);
          g.lineTo(left + puzzle.width * size, top + i * size + 0.5);
        }
        g.stroke();
      }
    }
  }
  if (withClues) {
    g.fillStyle = "#222222";
    g.font = `${Math.floor(size * 0.55)}px sans-serif`;
    g.textAlign = "center";
    g.textBaseline = "middle";
    puzzle.columns.forEach((runs, x) => {
      runs.forEach((run, i) => {
        g.fillText(String(run), left + (x + 0.5) * size, top - (runs.length - i - 0.5) * size);
      });
    });
    puzzle.rows.forEach((runs, y) => {
      runs.forEach((run, i) => {
        g.fillText(String(run), left - (runs.length - i - 0.5) * size, top + (y + 0.5) * size);
      });
    });
  }
}

function Escape(text) {
  return String(text).replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
}

// A sheet as SVG: the clues around the grid, and for the answer sheet the
// picture's black cells filled in. Cells of 6 mm, sized for A4 up to about
// 25 cells across; larger puzzles scale down to the page when printed.
export function SheetSvg(puzzle, title, black) {
  const cell = 20;
  const depth = ClueDepth(puzzle);
  const left = depth.left * cell + cell;
  const top = depth.top * cell + 2 * cell;
  const width = left + puzzle.width * cell + cell;
  const height = top + puzzle.height * cell + cell;
  const parts = [
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${height}" width="${width}" height="${height}" font-family="sans-serif">`,
    `<rect width="${width}" height="${height}" fill="#fff"/>`,
    `<text x="${cell}" y="${cell * 1.2}" font-size="${cell * 0.8}">${Escape(title)}</text>`,
  ];
  if (black) {
    for (let y = 0; y < puzzle.height; ++y) {
      for (let x = 0; x < puzzle.width; ++x) {
        if (black[y * puzzle.width + x]) {
          parts.push(`<rect x="${left + x * cell}" y="${top + y * cell}" width="${cell}" height="${cell}"/>`);
        }
      }
    }
  }
  for (let i = 0; i <= puzzle.width; ++i) {
    const bold = i % 5 === 0 || i === puzzle.width;
    parts.push(
      `<line x1="${left + i * cell}" y1="${top}" x2="${left + i * cell}" y2="${top + puzzle.height * cell}" stroke="${bold ? "#000" : "#999"}" stroke-width="${bold ? 2 : 1}"/>`,
    );
  }
  for (let i = 0; i <= puzzle.height; ++i) {
    const bold = i % 5 === 0 || i === puzzle.height;
    parts.push(
      `<line x1="${left}" y1="${top + i * cell}" x2="${left + puzzle.width * cell}" y2="${top + i * cell}" stroke="${bold ? "#000" : "#999"}" stroke-width="${bold ? 2 : 1}"/>`,
    );
  }
  const font = cell * 0.6;
  puzzle.columns.forEach((runs, x) => {
    runs.forEach((run, i) => {
      parts.push(
        `<text x="${left + (x + 0.5) * cell}" y="${top - (runs.length - i - 0.7) * cell}" font-size="${font}" text-anchor="middle">${run}</text>`,
      );
    });
  });
  puzzle.rows.forEach((runs, y) => {
    runs.forEach((run, i) => {
      parts.push(
        `<text x="${left - (runs.length - i - 0.5) * cell}" y="${top + (y + 0.7) * cell}" font-size="${font}" text-anchor="middle">${run}</text>`,
      );
    });
  });
  parts.push("</svg>");
  return parts.join("\n");
}
