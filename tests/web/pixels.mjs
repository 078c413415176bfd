// Reading the page's pictures: colours at design points of the game's 480 x 800 picture, and
// a screenshot compared with a golden PNG of the desktop build. The decoding runs in the page
// itself (its own PNG decoder), so the tests need no image library.
import { readFileSync } from "node:fs";

// The canvas's box on the page, to turn design points into page points.
export async function canvasBox(page) {
  return page.$eval("#canvas", (c) => {
    const r = c.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
}

export async function toPage(page, x, y) {
  const box = await canvasBox(page);
  return { x: box.x + (x * box.width) / 480, y: box.y + (y * box.height) / 800 };
}

async function canvasShot(page) {
  const box = await canvasBox(page);
  return page.screenshot({ encoding: "base64", clip: box });
}

// [r, g, b] at each design point.
export async function colours(page, points) {
  const shot = await canvasShot(page);
  return page.evaluate(async (b64, pts) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    return pts.map(([x, y]) => {
      const d = g.getImageData(Math.round((x * img.width) / 480), Math.round((y * img.height) / 800), 1, 1).data;
      return [d[0], d[1], d[2]];
    });
  }, shot, points);
}

// Compares the canvas, scaled to 480 x 800, with a golden: the share of pixels whose largest
// channel difference exceeds `threshold`, and the mean absolute difference per channel, over
// the design rows from `top` up to `bottom`, or only inside `areas` ([x0, y0, x1, y1] each).
export async function compareWithGolden(page, goldenPath,
                                        { threshold = 64, top = 0, bottom = 800, areas } = {}) {
  const shot = await canvasShot(page);
  const golden = readFileSync(goldenPath).toString("base64");
  return page.evaluate(async (a64, b64, limit, boxes) => {
    async function load(b) {
      const img = new Image();
      img.src = "data:image/png;base64," + b;
      await img.decode();
      const c = document.createElement("canvas");
      c.width = 480;
      c.height = 800;
      const g = c.getContext("2d");
      g.drawImage(img, 0, 0, 480, 800);
      return g.getImageData(0, 0, 480, 800).data;
    }
    const [a, b] = [await load(a64), await load(b64)];
    let off = 0;
    let sum = 0;
    let n = 0;
    for (const [x0, y0, x1, y1] of boxes) {
      for (let y = y0; y < y1; ++y) {
        for (let x = x0; x < x1; ++x) {
          const i = (y * 480 + x) * 4;
          let worst = 0;
          for (let k = 0; k < 3; ++k) {
            const d = Math.abs(a[i + k] - b[i + k]);
            sum += d;
            worst = Math.max(worst, d);
          }
          if (worst > limit) ++off;
          ++n;
        }
      }
    }
    return { offShare: off / n, meanDiff: sum / (3 * n) };
  }, shot, golden, threshold, areas || [[0, top, 480, bottom]]);
}

export const isGreen = ([r, g, b]) => g > 150 && g > r + 40 && g > b + 30;
export const isYellow = ([r, g, b]) => r > 200 && g > 170 && b < 120;
