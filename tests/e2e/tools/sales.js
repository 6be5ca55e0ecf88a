// The profit report screen in the real chat window, shown: through the shell's route `#sales` when
// the client's page loads product.js, else beside stand-ins for the shell's `addScreen` and the
// client's `saveDownload` (saving through the host's real save_parcel under the next free name).
const fs = require("node:fs");
const path = require("node:path");
const { until, pageLoad } = require("../../support/desktop");

const pages = process.env.IRTA_PAGES || path.join(__dirname, "../../../build/pages");
const shellHasSales = /<script src="product\.js">/.test(fs.readFileSync(path.join(pages, "client/app.html"), "utf8"));

// The shell's two names as the other branches define them: a route table, and saving through
// save_parcel under the next free name "name (2).ext", ….
const STAND_INS = `
  window.__screens = {};
  window.addScreen = (route, draw) => { window.__screens[route] = draw; };
  window.saveDownload = async (name, bytes) => {
    let binary = "";
    for (const b of bytes) binary += String.fromCharCode(b);
    const data = btoa(binary);
    const dot = name.lastIndexOf(".");
    for (let n = 1; n <= 50; n++) {
      const free = n === 1 ? name : name.slice(0, dot) + " (" + n + ")" + name.slice(dot);
      try {
        await irtaBridge.invoke("save_parcel", { name: free, data });
        return "Сохранено в «Загрузки».";
      } catch (e) {
        if (e !== "Файл уже существует или нет доступа к загрузкам") throw new Error(e);
      }
    }
  };
  await new Promise((resolve, reject) => {
    const s = document.createElement("script");
    s.src = "product.js";
    s.onload = resolve;
    s.onerror = reject;
    document.head.append(s);
  });
  document.getElementById("app").replaceChildren();
  window.__screens.sales(document.getElementById("app"), {});
  return true;`;

// Shows the chat window on the screen "Прибыль по товарам" with its test report.
async function openSales(irta) {
  const { inspect } = irta;
  await inspect.ask({ op: "show", label: "main" });
  await until(async () => (await inspect.window("main")).visible, { what: "chat window shown" });
  if (shellHasSales) await inspect.navigate("main", "irta://localhost/client/app.html#sales");
  else await inspect.eval("main", STAND_INS);
  await until(async () => (await inspect.eval("main",
    "return document.querySelector('.sales38 .s-report h2')?.textContent || ''")) === "Тестовый отчёт",
  { what: "the test report", timeout: pageLoad });
}

module.exports = { openSales, shellHasSales };
