// Provides: packZip68, copyPages68, drawPdf68, SHEET68. Uses: —.
// The files screen's heavy work: packing a ZIP, copying PDF pages, drawing text pages into a PDF.
// The chat page loads this file for its own use, and starts it as a worker from the page's
// scheme, where the same functions run without blocking the page; where no worker starts, the
// page runs them itself, giving the page back between pieces. Failures carry a `code` the screen turns into its text:
// gone (a file no longer readable), format (not a PDF, cut, encrypted), range, pages; in the
// worker also kit (a library that did not load), type (no JPEG) and canvas (no canvas there).
(() => {
  "use strict";

  const PIECE = 524288;
  const MAX_PAGES = 300;
  const failure = (code) => Object.assign(new Error(code), { code });

  async function bytesOf(file) {
    try {
      return new Uint8Array(await file.arrayBuffer());
    } catch {
      throw failure("gone");
    }
  }

  // entries: [{ name, file }] in order; level 1. fflate marks names that are not ASCII as UTF-8.
  async function packZip68(z, entries, pause) {
    const parts = [];
    let failed = null;
    const zip = new z.Zip((err, chunk) => {
      if (err) failed = err;
      else parts.push(chunk);
    });
    for (const { name, file } of entries) {
      const entry = new z.ZipDeflate(name, { level: 1 });
      zip.add(entry);
      // read piece by piece: the whole file is never in memory beside its packed copy
      const size = file.size;
      for (let at = 0; at < size || at === 0; at += PIECE) {
        entry.push(await bytesOf(file.slice(at, at + PIECE)), at + PIECE >= size);
        await pause();
      }
    }
    zip.end();
    if (failed) throw failure("format");
    const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    while (parts.length) {
      const p = parts.shift();
      out.set(p, at);
      at += p.length;
    }
    return out;
  }

  // The pages of every PDF in order, or with `range` [first, last] those of the first one.
  async function copyPages68(L, files, range, pause) {
    const docs = [];
    for (const f of files) {
      const bytes = await bytesOf(f);
      await pause();
      try {
        docs.push(await L.PDFDocument.load(bytes, { updateMetadata: false }));
      } catch {
        // encrypted, cut, or not a PDF at all: never copied half-readable
        throw failure("format");
      }
      await pause();
    }
    const picks = docs.map((d) => d.getPageIndices());
    if (range) {
      const [first, last] = range;
      if (!(first >= 1 && first <= last && last <= picks[0].length)) throw failure("range");
      picks[0] = picks[0].slice(first - 1, last);
    }
    if (picks.reduce((n, p) => n + p.length, 0) > MAX_PAGES) throw failure("pages");
    const out = await L.PDFDocument.create();
    for (let i = 0; i < docs.length; i++) {
      for (let at = 0; at < picks[i].length; at += 20) {
        for (const page of await out.copyPages(docs[i], picks[i].slice(at, at + 20))) out.addPage(page);
        await pause();
      }
    }
    return out.save();
  }

  // A text page as drawn: a white sheet, the lines in 29 px sans-serif from x = 90.
  const SHEET68 = Object.freeze({ width: 1240, height: 1754, x: 90, font: "29px sans-serif", ink: "#182339" });
  function drawPage(ctx, lines) {
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(0, 0, SHEET68.width, SHEET68.height);
    ctx.fillStyle = SHEET68.ink;
    ctx.font = SHEET68.font;
    for (const l of lines) ctx.fillText(l.text, SHEET68.x, l.y);
  }

  // The laid-out pages ([{ text, y }] each) drawn on `canvas` and kept as JPEG at 0.92; `encode`
  // answers a canvas's JPEG Blob. The canvas's surface is given back at the end.
  async function drawPdf68(L, pages, canvas, encode, pause) {
    canvas.width = SHEET68.width;
    canvas.height = SHEET68.height;
    const ctx = canvas.getContext("2d");
    const jpegs = [];
    try {
      for (const lines of pages) {
        drawPage(ctx, lines);
        const blob = await encode(canvas);
        if (!blob || blob.type !== "image/jpeg") throw failure("type");
        jpegs.push(new Uint8Array(await blob.arrayBuffer()));
        await pause();
      }
    } finally {
      canvas.width = canvas.height = 0;
    }
    return pagesPdf(L, jpegs, pause);
  }

  // JPEG pages, each over a 595 × 842 point page.
  async function pagesPdf(L, jpegs, pause) {
    const pdf = await L.PDFDocument.create();
    for (const jpeg of jpegs) {
      const image = await pdf.embedJpg(jpeg);
      pdf.addPage([595, 842]).drawImage(image, { x: 0, y: 0, width: 595, height: 842 });
      await pause();
    }
    return pdf.save();
  }

  if (typeof window !== "undefined") {
    Object.assign(window, { packZip68, copyPages68, drawPdf68, SHEET68 });
    return;
  }

  // As a worker: one job per message, { job: "zip", entries }, { job: "pdf", files, range } or
  // { job: "draw", pages } (answered { code: "canvas" } where workers have no canvas);
  // the answer is { bytes } (handed over, not copied) or { code }. The page ends the worker
  // when the screen closes, so nothing here waits or yields.
  const still = () => undefined;
  const load = (src) => {
    try {
      self.importScripts(src);
    } catch {
      throw failure("kit");
    }
  };
  self.onmessage = async ({ data }) => {
    try {
      let bytes;
      if (data.job === "zip") {
        load("../fflate.js");
        bytes = await packZip68(self.fflate, data.entries, still);
      } else {
        load("kits68/pdf-lib.js");
        if (data.job === "draw") {
          if (typeof self.OffscreenCanvas !== "function") throw failure("canvas");
          const canvas = new self.OffscreenCanvas(1, 1);
          bytes = await drawPdf68(self.PDFLib, data.pages, canvas, (c) => c.convertToBlob({ type: "image/jpeg", quality: 0.92 }), still);
        } else bytes = await copyPages68(self.PDFLib, data.files, data.range, still);
      }
      self.postMessage({ bytes }, [bytes.buffer]);
    } catch (e) {
      self.postMessage({ code: e && typeof e.code === "string" ? e.code : "format" });
    }
  };
  self.postMessage({ ready: true });
})();
