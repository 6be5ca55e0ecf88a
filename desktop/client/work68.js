// Provides: packZip68, copyPages68. Uses: —.
// The files screen's heavy work: packing a ZIP and copying PDF pages. The chat page loads this
// file for its own use, and starts it as a worker from the page's scheme, where the same
// functions run without blocking the page; where no worker starts, the page runs them itself,
// giving the page back between pieces. Failures carry a `code` the screen turns into its text:
// gone (a file no longer readable), format (not a PDF, cut, encrypted), range, pages.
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
      let bytes = await bytesOf(file);
      const entry = new z.ZipDeflate(name, { level: 1 });
      zip.add(entry);
      for (let at = 0; at < bytes.length || at === 0; at += PIECE) {
        entry.push(bytes.subarray(at, at + PIECE), at + PIECE >= bytes.length);
        await pause();
      }
      bytes = null;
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

  if (typeof window !== "undefined") {
    Object.assign(window, { packZip68, copyPages68 });
    return;
  }

  // As a worker: one job per message, { job: "zip", entries } or { job: "pdf", files, range };
  // the answer is { bytes } (handed over, not copied) or { code }. The page ends the worker
  // when the screen closes, so nothing here waits or yields.
  const still = () => undefined;
  self.onmessage = async ({ data }) => {
    try {
      let bytes;
      if (data.job === "zip") {
        self.importScripts("../fflate.js");
        bytes = await packZip68(self.fflate, data.entries, still);
      } else {
        self.importScripts("kits68/pdf-lib.js");
        bytes = await copyPages68(self.PDFLib, data.files, data.range, still);
      }
      self.postMessage({ bytes }, [bytes.buffer]);
    } catch (e) {
      self.postMessage({ code: e && typeof e.code === "string" ? e.code : "format" });
    }
  };
  self.postMessage({ ready: true });
})();
