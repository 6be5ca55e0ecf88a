// The skills store in the real host: a skill made in the quick panel (a definition typed as a
// question, approved) shows in the chat window's "Мои навыки" and runs from there; the writing
// desk's "Копировать", pressed with the mouse, fills the X CLIPBOARD.
const test = require("node:test");
const assert = require("node:assert/strict");
const { ready, withDouble } = require("./tools/pages");
const { until } = require("../support/desktop");

const local = "irta://localhost/client/app.html";

test("a quick-panel skill in \"Мои навыки\", and the desk's copy on the X clipboard", async (t) => {
  const { cloud, desktop, irta } = await withDouble(t);
  const { inspect } = irta;
  const main = (script) => inspect.eval("main", script);
  const quick = (script) => inspect.eval("quick", script);
  await ready(irta, "quick", "main");
  await inspect.navigate("main", cloud.origin + cloud.signIn("nina"));
  await until(async () => (await inspect.window("main")).address === cloud.origin + "/app.html", { what: "signed in" });
  await quick(`localStorage.setItem("cloud18", "on"); return 1`);
  await inspect.navigate("main", local);
  await until(() => main("return !!window.account && account.code === 'acc-nina'").catch(() => false), { what: "account", timeout: 60000 });

  await quick(`field.value = "Создай навык «Письмо маме»: напиши тёплое письмо маме"; byId("miniSend").click(); return 1`);
  const asked = await until(() => quick(`const d = byId("prompt14"); return d && d.open && byId("promptText14").textContent`), { what: "the approval" });
  assert.match(asked, /^Сохранить навык «Письмо маме»\?/u);
  await quick(`byId("prompt14").querySelector(".confirm").click(); return 1`);
  await until(async () => (await quick("return byId('answer').textContent")).includes("Сохранила"), { what: "saved in the panel" });

  await quick("return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
  await until(async () => (await inspect.window("main")).visible, { what: "chat shown" });
  await main(`navigate("mine"); return 1`);
  const names = () => main(`return [...document.querySelectorAll(".routine35:not([hidden]) strong")].map((e) => e.textContent)`);
  await until(async () => (await names()).includes("Письмо маме"), { what: "the skill in «Мои навыки»" });
  assert.deepEqual(await names(), ["Письмо маме"]);
  const stored = JSON.parse(await main(`return localStorage.getItem("irta1:acc-nina")`)).created;
  assert.deepEqual(stored.map((s) => [s.title, s.text, s.ai]), [["Письмо маме", "напиши тёплое письмо маме\n\n{текст}", true]]);
  assert.equal(await main(`return localStorage.getItem("quickSkill:acc-nina")`), null);
  // run from the store: its prompt goes to the composer
  await main(`document.querySelector(".routine35 .routineOpen35").click(); return 1`);
  await until(() => main(`return !!document.querySelector(".form35 textarea")`), { what: "the skill's form" });
  await main(`document.querySelector(".form35 textarea").value = "к Новому году";
    [...document.querySelectorAll("button")].find((b) => b.textContent === "Подготовить запрос").click(); return 1`);
  await until(async () => (await main(`return document.getElementById("input15")?.value`)) === "напиши тёплое письмо маме\n\nк Новому году",
    { what: "the prompt in the composer" });

  // the writing desk: a free correction, copied with a real click
  await main(`navigate("store", { open: "editor" }); return 1`);
  await until(() => main(`return !!document.querySelector(".writing35")`), { what: "the writing desk" });
  await main(`document.querySelector("[aria-label='Исходный текст']").value = "превет ,мир  «как  дела»";
    [...document.querySelectorAll("button")].find((b) => b.textContent === "Исправить бесплатно").click(); return 1`);
  await until(async () => (await main(`return document.querySelector(".resultText35").value`)) === "Привет, мир «как  дела»", { what: "the result" });
  const win = await inspect.window("main");
  const [x, y] = await main(`const b = [...document.querySelectorAll("button")].find((b) => b.textContent === "Копировать");
    b.scrollIntoView({ block: "center" }); const r = b.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]`);
  await desktop.xdotool("mousemove", String(Math.round(win.x + x)), String(Math.round(win.y + y)));
  await desktop.xdotool("click", "1");
  await until(async () => (await main("return [...document.querySelectorAll('.toast15')].map((e) => e.textContent)")).includes("Скопировано"),
    { what: "«Скопировано»" });
  const { stdout } = await desktop.run("xclip", ["-o", "-selection", "clipboard"]);
  assert.equal(stdout, "Привет, мир «как  дела»");
});
