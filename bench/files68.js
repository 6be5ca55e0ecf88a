// The files screen's work in the real chat window (the local client page), each job saved from
// the screen as the user saves it: a 200-page PDF merge and split, a ZIP of 24 MiB (made, then
// refused for the host's 10 MiB), a 35-page PDF drawn from text and a Word edit in a 200-page
// document. For each: the time until the bytes are ready, the longest gap of a 10 ms page timer
// (WebKitGTK has no long-task entries) and the chat web process's private memory peak above its
// rest; then that memory 30 s after the last job, and how fast a 50 MB choice is refused.
// IRTA_BENCH_NO_WORKER=1 refuses the page its worker, as a plain browser's policy would.
// Prints figures; asserts nothing.
const fs = require("node:fs");
const path = require("node:path");
const fflate = require("fflate");
const { startDesktop, until, sleep } = require("../tests/support/desktop");
const { launch, ready } = require("../tests/e2e/tools/pages");
const { pdfOf } = require("../tests/support/files68");
const { figure, dirty, chatProcess } = require("./support/measure");

const f = (x) => x.toFixed(1);
const MiB = 1048576;

// A Word document of about 200 pages: 8,000 paragraphs, the one to change near the end.
function bigDocx() {
  const W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  const paras = Array.from({ length: 8000 }, (_, i) => `<w:p><w:r><w:t xml:space="preserve">Абзац ${i} отчёта о работе за квартал, с цифрами и выводами.</w:t></w:r></w:p>`);
  paras[7900] = `<w:p><w:r><w:t>Метка замены здесь</w:t></w:r></w:p>`;
  const decl = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
  const files = {
    "[Content_Types].xml": decl + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
    "_rels/.rels": decl + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    "word/document.xml": decl + `<w:document xmlns:w="${W}"><w:body>${paras.join("")}<w:sectPr/></w:body></w:document>`,
  };
  return Buffer.from(fflate.zipSync(Object.fromEntries(Object.entries(files).map(([k, v]) => [k, fflate.strToU8(v)]))));
}

(async () => {
  const desktop = await startDesktop();
  fs.mkdirSync(path.join(desktop.home, "Downloads"), { recursive: true });
  const irta = await launch(desktop);
  try {
    const main = (script) => irta.inspect.eval("main", script);
    await ready(irta, "main");
    await irta.inspect.navigate("main", "irta://localhost/client/app.html#files");
    await until(() => main("return !!document.querySelector('.files68') && typeof process68 === 'function'"), { timeout: 60000 });
    const pid = chatProcess(irta.proc.pid);
    // inputs travel as base64 into window.__in, then become File objects there
    const put = async (name, bytes) => {
      const b64 = bytes.toString("base64");
      await main("window.__parts = []; return 1");
      for (let at = 0; at < b64.length; at += 4 * MiB) await main(`window.__parts.push(${JSON.stringify(b64.slice(at, at + 4 * MiB))}); return 1`);
      await main(`const s = atob(window.__parts.join("")); const u = new Uint8Array(s.length);
        for (let i = 0; i < s.length; i++) u[i] = s.charCodeAt(i);
        (window.__in ||= {})[${JSON.stringify(name)}] = new File([u], ${JSON.stringify(name)}); window.__parts = []; return 1`);
    };
    await put("a.pdf", pdfOf(100, "A"));
    await put("b.pdf", pdfOf(100, "B"));
    await put("whole.pdf", pdfOf(200, "W"));
    await put("big.docx", bigDocx());
    await main(`const u = new Uint8Array(24 * ${MiB}); for (let i = 0; i < u.length; i += 65536) crypto.getRandomValues(u.subarray(i, i + 65536));
      window.__in.random = new File([u], "random.bin"); return 1`);
    if (process.env.IRTA_BENCH_NO_WORKER === "1") await main("window.Worker = undefined; return 1");
    await sleep(3000);
    const rest = dirty(pid);
    console.log(`chat web process at rest: ${f(rest)} MiB private`);

    // [what, format, text, files, parameter, bytes chosen]
    const jobs = [
      ["200-page PDF merge", "merge", "", "[__in['a.pdf'], __in['b.pdf']]", "", 200 * 3000],
      ["200-page PDF split (pages 1-150)", "split", "", "[__in['whole.pdf']]", "1-150", 200 * 3000],
      ["ZIP of 24 MiB", "zip", "", "[__in.random]", "", 24 * MiB],
      ["35-page PDF from text", "pdf", "строка текста\n".repeat(1100), "[]", "", 16000],
      ["Word edit in a 200-page document", "replace", "Новый текст", "[__in['big.docx']]", "Метка замены", 0],
    ];
    for (const [what, key, text, files, param, chosen] of jobs) {
      await main(`location.hash = "#chat"; await new Promise((r) => setTimeout(r, 100));
        files68(${JSON.stringify(text)}, ${files}, ${JSON.stringify(key)});
        while (!document.querySelector(".files68 .primary68")) await new Promise((r) => setTimeout(r, 20));
        document.querySelector(".param68").value = ${JSON.stringify(param)}; return 1`);
      const before = dirty(pid);
      let peak = before;
      const sampler = setInterval(() => { peak = Math.max(peak, dirty(pid)); }, 50);
      const r = await main(`
        performance.clearMarks("ready68");
        let last = performance.now(), worst = 0;
        const timer = setInterval(() => { const now = performance.now(); worst = Math.max(worst, now - last); last = now; }, 10);
        const status = document.querySelector(".status68");
        status.textContent = "";
        const t = performance.now();
        document.querySelector(".primary68").click();
        while (!status.textContent || status.textContent === "Подготовка…") await new Promise((r) => setTimeout(r, 20));
        const ready = performance.getEntriesByName("ready68").pop();
        await new Promise((r) => setTimeout(r, 50));
        clearInterval(timer);
        return { took: ready ? ready.startTime - t : NaN, worst, said: status.textContent }`);
      clearInterval(sampler);
      const bytes = chosen || (await main("return __in['big.docx'].size"));
      console.log(`${what}: ${f(r.took)} ms to bytes ready ("${r.said}"), longest timer gap ${f(r.worst)} ms, memory peak +${f(peak - before)} MiB above the ${f(before)} MiB before it (${f((peak - before) * MiB / bytes)} × the input's ${bytes} bytes)`);
      figure(`files: ${what}, bytes ready`, `${f(r.took)} ms`, "");
      figure(`files: ${what}, longest 10 ms timer gap`, `${f(r.worst)} ms`, "≤ 100 ms");
      figure(`files: ${what}, private memory peak above before`, `${f(peak - before)} MiB`, `≤ ${f(4 * bytes / MiB)} MiB`);
    }
    await sleep(30000);
    const after = dirty(pid);
    console.log(`30 s after the last job: ${f(after)} MiB private (${f(after - rest)} MiB above rest)`);
    figure("files: private memory 30 s after the jobs, above rest", `${f(after - rest)} MiB`, "≤ 16 MB");
    const refused = await main(`const big = new File([new Uint8Array(50 * 1000 * 1000)], "big.bin");
      const t = performance.now(); let text; try { await process68("zip", { files: [big] }); } catch (e) { text = e.message; }
      return { ms: performance.now() - t, text }`);
    console.log(`a 50 MB choice: "${refused.text}" after ${f(refused.ms)} ms`);
    figure("files: a 50 MB choice refused", `${f(refused.ms)} ms`, "at once");
  } finally {
    await irta.stop();
    await desktop.stop();
  }
})().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
