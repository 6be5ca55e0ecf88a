// The chat window's page in Chromium against the service double: boot, theme, the quick panel's
// hand-over, the draft, reply notices, the studio frame, long histories and odd stored data.
const test = require("node:test");
const assert = require("node:assert/strict");
const { browserSuite } = require("../support/browser");
const { openClient, chatOf } = require("../support/chat_window");

const suite = browserSuite({ cloud: true });
const ws = "irta1:device18";
const BUSY_TEXT = "Сохрани текущий черновик. Быстрый диалог доступен в истории.";

test("the boot screen stays until the first render and offers a retry after 12 s", async () => {
  // The cloud state never answers: the account cannot boot.
  const c = await openClient(suite, { clock: true, storage: { cloud18: "on" }, init: () => {
    const fake = window.irtaBridge;
    window.irtaBridge = Object.freeze({ ...fake, invoke: (name, args) => (name === "cloud_api" ? new Promise(() => {}) : fake.invoke(name, args)) });
  } });
  const { page } = c;
  await page.waitForSelector("#boot15");
  assert.equal(await page.locator(".bootText15").textContent(), "Открываю Ирту…");
  assert.equal(await page.locator("#app").getAttribute("hidden"), "");
  await page.clock.runFor(11900);
  await page.evaluate(() => irtaReveal15());  // shown meanwhile: the boot goes on
  assert.equal(await page.locator(".bootText15").textContent(), "Открываю Ирту…");
  assert.equal(await page.isVisible("#boot15 button"), false);
  await page.clock.runFor(200);
  assert.equal(await page.locator(".bootText15").textContent(), "Не удалось загрузить чат. Проверь подключение.");
  assert.equal(await page.locator("#boot15 button").textContent(), "Попробовать снова");
  assert.equal(await page.isVisible("#app"), false);
  const reloaded = page.waitForEvent("load");
  await page.click("#boot15 button");
  await reloaded;
  await c.context.close();
});

test("the stored theme is on the first frame, over the desktop's scheme", async () => {
  const light = "rgb(255, 255, 255)", dark = "rgb(23, 24, 28)";
  const cases = [
    // stored preferences, desktop scheme, background of the first frame
    [{ theme: "dark" }, "light", dark],
    [{ theme: "light" }, "dark", light],
    [{ theme: "system" }, "dark", dark],
    [{ theme: "system" }, "light", light],
    ["{сломано", "dark", dark],          // a broken record reads as `system`
    [{ theme: "neon" }, "light", light],
  ];
  for (const [settings, colorScheme, want] of cases) {
    const c = await openClient(suite, { colorScheme, storage: { irtaSettings: settings }, init: () => {
      requestAnimationFrame(() => { window.__first = getComputedStyle(document.documentElement).backgroundColor; });
    } });
    await c.ready();
    assert.equal(await c.page.evaluate(() => window.__first), want, JSON.stringify([settings, colorScheme]));
    if (typeof settings === "string") assert.equal(await c.stored("irtaSettings"), settings);  // left as stored
    await c.context.close();
  }
});

// The quick panel's hand-over as the relay handler writes it, then the window shown by the host.
async function handOver(page, code, id, draft) {
  await page.evaluate(([code, id, draft]) => {
    const rows = [["Вопрос из панели", "Ответ панели", "Ирта", [], null, null, id]];
    localStorage.setItem(`irta:handoff:${code}:${id}`, JSON.stringify(rows));
    localStorage.setItem(`irta:expand:${code}`, JSON.stringify({ id, draft, time: Date.now() }));
    irtaReveal15();
  }, [code, id, draft]);
}

test("a hand-over opens its conversation with the panel's draft, unless the composer holds work", async () => {
  const cases = [
    ["a clean composer", async () => {}, true],
    ["the same draft", async (page) => page.fill("#input15", "продолжи список"), true],
    ["another draft", async (page) => page.fill("#input15", "мой текст"), false],
    ["files pending", async (page) => page.evaluate(() => { attach68([new File(["x"], "a.txt")]); }), false],
  ];
  for (const [name, before, opens] of cases) {
    const c = await openClient(suite, { storage: { [ws]: { chats: [chatOf("old", 2)] } } });
    await c.ready();
    const { page } = c;
    await before(page);
    const composer = await page.inputValue("#input15");
    await handOver(page, "device18", "h-1", "продолжи список");
    await page.waitForFunction(() => document.querySelectorAll(".chatItem15").length === 2);
    assert.deepEqual(await c.titles(), ["Вопрос из панели", "Вопрос 0"], name);
    if (opens) {
      assert.equal(await page.inputValue("#input15"), "продолжи список", name);
      assert.equal(await page.locator(".chatItem15[aria-current]").textContent(), "Вопрос из панели", name);
      assert.equal(await page.locator(".question15").first().textContent(), "Вопрос из панели", name);
      assert.equal(await c.stored("draft:" + ws), "продолжи список");
    } else {
      assert.deepEqual(await c.toasts(), [BUSY_TEXT], name);
      assert.equal(await page.inputValue("#input15"), composer, name);
      assert.equal(await page.locator(".chatItem15[aria-current]").count(), 0, name);
    }
    assert.equal(await c.stored("irta:expand:device18"), null);  // consumed either way
    await c.context.close();
  }
});

test("a hand-over while an answer is on its way waits in the history; the answer keeps its own chat", async () => {
  const c = await openClient(suite, { account: "hana" });
  await c.ready();
  const { page } = c;
  c.hold("chat");
  await page.fill("#input15", "Сколько планет?");
  await page.press("#input15", "Enter");
  await page.waitForSelector(".typing15");
  await handOver(page, "acc-hana", "h-2", "");
  await page.waitForFunction((t) => [...document.querySelectorAll(".toast15")].some((e) => e.textContent === t), BUSY_TEXT);
  // the question is saved with its answer, not before
  assert.deepEqual(await c.titles(), ["Вопрос из панели"]);
  c.release();
  await page.waitForFunction(() => !document.querySelector(".typing15") && document.querySelector(".text15")?.textContent.includes("Сколько планет?"));
  assert.equal(await page.locator(".question15").first().textContent(), "Сколько планет?");
  assert.deepEqual(await c.titles(), ["Сколько планет?", "Вопрос из панели"]);
  await c.context.close();
});

test("the draft stays across a chat switch and a reload, and typing goes on with the storage full", async () => {
  const c = await openClient(suite, { storage: { [ws]: { chats: [chatOf("a", 1, () => "Первый"), chatOf("b", 1, () => "Второй")] } } });
  await c.ready();
  const { page } = c;
  await page.click("#input15");
  await page.keyboard.type("набираю текст");
  await page.click(".chatItem15 >> text=Второй");
  await page.click(".chatItem15 >> text=Первый");
  assert.equal(await page.inputValue("#input15"), "набираю текст");
  assert.equal(await c.stored("draft:" + ws), "набираю текст");
  await page.reload();
  await c.ready();
  assert.equal(await page.inputValue("#input15"), "набираю текст");

  // Fill the origin's storage to its quota, then keep typing.
  await page.evaluate(() => {
    const chunk = "x".repeat(256 * 1024);
    for (let i = 0; i < 400; i++) {
      try { localStorage.setItem("filler" + i, chunk); } catch { break; }
    }
    for (let size = 8192; size >= 1; size = Math.floor(size / 2)) {
      for (let i = 0; ; i++) {
        try { localStorage.setItem(`pad${size}-${i}`, "x".repeat(size)); } catch { break; }
      }
    }
  });
  await page.click("#input15");
  await page.keyboard.press("End");
  await page.keyboard.type(" и дальше");
  assert.equal(await page.inputValue("#input15"), "набираю текст и дальше");
  assert.deepEqual(await c.toasts(), ["Черновик не сохранился: в браузере нет места."]);  // once, not per key
  assert.deepEqual(c.errors, []);
  await c.context.close();
});

test("reply notices follow alerts, quiet mode, visibility and permission", async () => {
  const cases = [
    // alerts, irtaQuiet, hidden, permission → what the user gets
    [true, false, true, "granted", "system"],
    [true, false, false, "granted", "toast"],
    [true, false, true, "denied", "toast"],
    [true, false, true, "default", "toast"],
    [true, true, true, "granted", "none"],
    [true, true, false, "granted", "none"],
    [false, false, true, "granted", "none"],
    [false, false, false, "denied", "none"],
  ];
  const c = await openClient(suite, { init: () => {
    window.__notices = [];
    window.Notification = class {
      static permission = "default";
      constructor(title, options) { window.__notices.push([title, options && options.body]); }
    };
  } });
  await c.ready();
  for (const [alerts, quiet, hidden, permission, want] of cases) {
    const got = await c.page.evaluate(([alerts, quiet, hidden, permission]) => {
      document.querySelectorAll(".toast15").forEach((t) => t.remove());
      window.__notices = [];
      localStorage.setItem("irtaSettings", JSON.stringify({ alerts }));
      window.irtaQuiet = quiet;
      Object.defineProperty(document, "hidden", { value: hidden, configurable: true });
      Notification.permission = permission;
      notifyReply();
      return { notices: window.__notices, toasts: [...document.querySelectorAll(".toast15")].map((t) => t.textContent) };
    }, [alerts, quiet, hidden, permission]);
    const expected = {
      system: { notices: [["Ирта AI", "Ответ готов"]], toasts: [] },
      toast: { notices: [], toasts: ["Ирта ответила"] },
      none: { notices: [], toasts: [] },
    }[want];
    assert.deepEqual(got, expected, JSON.stringify([alerts, quiet, hidden, permission]));
  }
  await c.context.close();
});

test("a finished answer in a hidden window brings the system notice", async () => {
  const c = await openClient(suite, { account: "nina", init: () => {
    window.__notices = [];
    window.Notification = class {
      static permission = "granted";
      constructor(title, options) { window.__notices.push([title, options && options.body]); }
    };
  } });
  await c.ready();
  const { page } = c;
  c.hold("chat");
  await page.fill("#input15", "Привет");
  await page.click("#send15");
  await page.waitForSelector(".typing15");
  await page.evaluate(() => Object.defineProperty(document, "hidden", { value: true, configurable: true }));
  c.release();
  await page.waitForFunction(() => window.__notices.length === 1);
  assert.deepEqual(await page.evaluate(() => window.__notices), [["Ирта AI", "Ответ готов"]]);
  assert.match(await page.locator(".text15").first().textContent(), /Привет/);
  await c.context.close();
});

test("the studio frame closes only for its own page's closeStudio or a click outside", async () => {
  const c = await openClient(suite);
  await c.ready();
  const { page } = c;
  const openStudioFrame = async () => {
    await page.click("#mine15");
    await page.click("button:text-is('Центр Ирты')");
    await page.click(".hubEntry15 >> text=Студия Ирты");
    const frame = page.frameLocator("dialog.studio15 iframe");
    await frame.locator("#done").waitFor();
    return frame;
  };
  let frame = await openStudioFrame();
  // the chat page itself, and a frame of another origin, say the same word
  await page.evaluate(() => window.postMessage("closeStudio", "*"));
  await page.evaluate(() => new Promise((resolve) => {
    const f = document.createElement("iframe");
    f.sandbox = "allow-scripts";
    f.srcdoc = "<script>parent.postMessage('closeStudio', '*')<\/script>";
    f.onload = () => setTimeout(resolve, 200);
    document.body.append(f);
  }));
  assert.equal(await page.locator("dialog.studio15").count(), 1);
  await frame.locator("#done").click();
  await page.waitForSelector("dialog.studio15", { state: "detached" });

  await openStudioFrame();
  await page.mouse.click(5, 5);  // outside the frame
  await page.waitForSelector("dialog.studio15", { state: "detached" });
  await c.context.close();
});

test("1,000 chats and a 2,000-row thread are drawn and scrolled from end to end", async () => {
  const chats = [chatOf("long", 2000, (i) => `Длинный вопрос ${i}`, (i) => `**Ответ** ${i}`)];
  for (let i = 1; i < 1000; i++) chats.push(chatOf("c" + i, 2, () => `Чат ${i}`));
  const c = await openClient(suite, { storage: { [ws]: { chats } } });
  await c.ready();
  const { page } = c;
  await page.waitForFunction(() => document.querySelectorAll(".chatItem15").length === 1000);
  await page.locator(".chatItem15").last().scrollIntoViewIfNeeded();
  assert.equal(await page.locator(".chatItem15").last().textContent(), "Чат 999");
  assert.ok(await page.locator(".chatItem15").last().isVisible());

  await page.click(".chatItem15 >> nth=0");
  const drawn = () => page.locator(".row15").count();
  assert.ok((await drawn()) <= 80, "the thread starts with its last rows only");
  assert.equal(await page.locator(".question15").last().textContent(), "Длинный вопрос 1999");
  const atBottom = await page.evaluate(() => { const t = document.getElementById("thread15"); return t.scrollHeight - t.scrollTop - t.clientHeight < 4; });
  assert.ok(atBottom, "the thread opens at its end");
  for (let i = 0; i < 200 && (await drawn()) < 2000; i++) {
    await page.evaluate(() => { document.getElementById("thread15").scrollTop = 0; });
    await page.waitForTimeout(30);
  }
  assert.equal(await drawn(), 2000);
  const order = await page.evaluate(() => [...document.querySelectorAll(".row15")].map((r) => Number(r.dataset.row)));
  assert.deepEqual(order, Array.from({ length: 2000 }, (_, i) => i));
  assert.equal(await page.locator(".question15").first().textContent(), "Длинный вопрос 0");
  await c.context.close();
});

test("odd stored data is drawn as text or passed over, and viewing never rewrites it", async () => {
  const record = JSON.stringify({ chats: [
    "не список",
    [[1, 2, 3]],
    [["<b>жирный</b> вопрос", "<img src=x onerror=\"window.__x=1\">ответ", "<i>автор</i>", [], null, null, "m1"]],
    [["д".repeat(100000), "короткий ответ", "Ирта", [], null, null, "big"]],
    [null, ["хороший", "ряд"]],
    {},
  ] });
  const c = await openClient(suite, { storage: { [ws]: record, irtaSettings: "[1,2" }, hash: "#%E0%A4%A<script>" });
  await c.ready();
  const { page } = c;
  const titles = await c.titles();
  assert.equal(titles.length, 4);
  assert.equal(titles[1], "<b>жирный</b> вопрос");
  assert.equal(titles[2], "д".repeat(80));
  for (let i = 0; i < titles.length; i++) await page.click(`.chatItem15 >> nth=${i}`);
  await page.click(".chatItem15 >> nth=1");
  assert.equal(await page.locator(".question15").textContent(), "<b>жирный</b> вопрос");
  assert.equal(await page.locator(".author15").textContent(), "<i>автор</i>");
  assert.equal(await page.locator(".text15 img").count(), 0);
  assert.equal(await page.evaluate(() => window.__x), undefined);
  await page.click(".chatItem15 >> nth=3");
  assert.equal(await page.locator(".question15").textContent(), "хороший");
  assert.equal(await c.stored(ws), record);
  assert.equal(await c.stored("irtaSettings"), "[1,2");
  assert.deepEqual(c.errors, []);
  await c.context.close();
});

test("search finds questions and answers, with ё as е", async () => {
  const c = await openClient(suite, { storage: { [ws]: { chats: [
    chatOf("a", 1, () => "Что подарить?", () => "Можно ёлочную игрушку"),
    chatOf("b", 1, () => "Рецепт борща", () => "Свёкла и капуста"),
    chatOf("c", 1, () => "Погода", () => "Солнечно"),
  ] } } });
  await c.ready();
  const { page } = c;
  await page.click("#search15");
  const cases = [["елочную", ["Что подарить?"]], ["СВЕКЛА", ["Рецепт борща"]], ["о", ["Что подарить?", "Рецепт борща", "Погода"]],
    ["снег", []], ["", ["Что подарить?", "Рецепт борща", "Погода"]]];
  for (const [query, want] of cases) {
    await page.fill("#searchInput15", query);
    assert.deepEqual(await c.titles(), want, query);
  }
  await page.fill("#searchInput15", "снег");
  assert.equal(await page.locator(".empty15").textContent(), "Ничего не найдено");
  await c.context.close();
});

test("a bug report carries the category, version, platform and date, nothing more", async () => {
  const c = await openClient(suite, { account: "rita", storage: { "irta1:acc-rita": { chats: [chatOf("s", 1, () => "секретный вопрос")] } } });
  await c.ready();
  const { page } = c;
  // a screen module that is not there: its entry stays greyed
  await page.evaluate(() => { delete window.openInitiative; });
  await page.click("#mine15");
  await page.click("button:text-is('Центр Ирты')");
  await page.click(".hubEntry15 >> text=Сообщить об ошибке");
  await page.click("dialog.report15 .segmented15 >> text=Интерфейс");
  await page.click("dialog.report15 >> text=Отправить");
  await page.waitForFunction(() => [...document.querySelectorAll(".toast15")].some((t) => t.textContent === "Спасибо! Отчёт отправлен."));
  const sent = suite.cloud.calls("memory").filter((r) => r.json && r.json.action === "bugReport" && r.account === "rita");
  assert.equal(sent.length, 1);
  assert.deepEqual(Object.keys(sent[0].json).sort(), ["action", "category", "date", "platform", "version"]);
  assert.equal(sent[0].json.category, "Интерфейс");
  assert.equal(sent[0].json.platform, "linux");
  assert.match(sent[0].json.date, /^\d{4}-\d{2}-\d{2}$/);
  assert.deepEqual(suite.cloud.account("rita").reports, [{ category: "Интерфейс", version: "0.43", platform: "linux", date: sent[0].json.date }]);
  await c.context.close();
});

test("the window shown again comes back to the chat with the composer focused", async () => {
  const c = await openClient(suite, { hash: "#settings" });
  await c.ready();
  const { page } = c;
  assert.equal(await page.isVisible(".settings15"), true);
  await page.evaluate(() => irtaReveal15());
  await page.waitForSelector("#chat15:not([hidden])");
  assert.equal(await page.evaluate(() => location.hash), "#chat");
  await page.evaluate(() => { document.activeElement.blur(); irtaReveal15(); });
  assert.equal(await page.evaluate(() => document.activeElement.id), "input15");
  await c.context.close();
});

test("a huge paste goes in up to 20,000 characters and says so; a small one goes in whole", async () => {
  const c = await openClient(suite);
  await c.ready();
  const { page } = c;
  const paste = (text) => page.evaluate((text) => {
    const i = document.getElementById("input15");
    i.focus();
    const data = new DataTransfer();
    data.setData("text/plain", text);
    const e = new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
    // what the browser itself does with a paste nobody took
    if (i.dispatchEvent(e)) i.setRangeText(text, i.selectionStart, i.selectionEnd, "end");
    return i.value.length;
  }, text);
  assert.equal(await paste("начало "), 7);
  assert.deepEqual(await c.toasts(), []);
  assert.equal(await paste("я".repeat(1_000_000)), 20000);
  assert.deepEqual(await c.toasts(), ["Вставлены первые 20 000 символов: длинный текст лучше приложить файлом."]);
  await page.keyboard.type("!");
  assert.equal(await page.evaluate(() => document.getElementById("input15").value.slice(-2)), "я!");
  assert.equal((await c.stored("draft:irta1:device18")).length, 20001);
  await c.context.close();
});

test("the release notes show once, when the stored release is older or unset after an introduction", async () => {
  const cases = [
    // stored release, introduced, shown
    [null, false, false],
    [null, true, true],
    ["42", false, true],
    ["43", true, false],
    ["44", false, false],
    ["сорок", true, false],
  ];
  for (const [seen, intro, shown] of cases) {
    const storage = { [ws]: { chats: [], ...(intro ? { intro65: { name: "Оля", enabled: true } } : {}) } };
    if (seen !== null) storage["seenRelease78:" + ws] = seen;
    const c = await openClient(suite, { storage });
    await c.ready();
    const { page } = c;
    await page.waitForTimeout(100);
    const title = () => page.locator("dialog.modal15 h2").allTextContents();
    assert.deepEqual(await title(), shown ? ["Ирта обновилась"] : [], JSON.stringify([seen, intro]));
    assert.equal(await c.stored("seenRelease78:" + ws), shown ? "43" : seen);
    if (shown) {
      await page.click("dialog.modal15 >> text=Понятно");
      await page.reload();
      await c.ready();
      await page.waitForTimeout(100);
      assert.deepEqual(await title(), []);
    }
    await c.context.close();
  }
});

test("\"Оформление\" applies at once, and `system` follows the desktop's scheme live", async () => {
  const c = await openClient(suite, { hash: "#settings" });
  await c.ready();
  const { page } = c;
  const background = () => page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
  assert.equal(await background(), "rgb(255, 255, 255)");
  await page.emulateMedia({ colorScheme: "dark" });
  assert.equal(await background(), "rgb(23, 24, 28)");
  await page.click(".segmented15 >> text=Светлая");
  assert.equal(await background(), "rgb(255, 255, 255)");
  assert.equal(await page.evaluate(() => document.documentElement.dataset.mode), "light");
  assert.equal(JSON.parse(await c.stored("irtaSettings")).theme, "light");
  await page.click(".segmented15 >> text=Системная");
  assert.equal(await background(), "rgb(23, 24, 28)");
  await c.context.close();
});

test("the hub's entries open the screens that are there and stay greyed for the rest", async () => {
  // A screen module of a later Part registers its route before the page boots.
  const c = await openClient(suite, { init: () => {
    document.addEventListener("DOMContentLoaded", () => addScreen("profile", (root) => { root.textContent = "Экран профиля"; }), { once: true });
  } });
  await c.ready();
  const { page } = c;
  // a screen module that is not there: its entry stays greyed
  await page.evaluate(() => { delete window.openInitiative; });
  await page.click("#mine15");
  await page.click("button:text-is('Центр Ирты')");
  assert.equal(await page.locator("dialog.hub15 .hubName15").textContent(), "На устройстве");
  assert.equal(await page.isDisabled(".hubEntry15 >> text=Личные настройки"), false);
  assert.equal(await page.isDisabled(".hubEntry15 >> text=Память"), false);
  assert.equal(await page.isDisabled(".hubEntry15 >> text=Инициативность"), true);
  assert.equal(await page.locator(".hubEntry15 >> text=Связать устройства").count(), 0);  // a device account's only
  await page.click(".hubEntry15 >> text=Личные настройки");
  await page.waitForFunction(() => document.getElementById("screen15").textContent === "Экран профиля");
  assert.equal(await page.evaluate(() => location.hash), "#profile");
  assert.equal(await page.isVisible("#chat15"), false);
  await c.context.close();
});

test("a row's tools: the answer copied, the star from \"Ещё\" → \"Сообщение\", the memory count", async () => {
  const rows = [["Вопрос", "**Жирный** ответ", "Ирта · поиск", [], null, null, "t1", ["факт 1", "факт 2"]]];
  const c = await openClient(suite, { storage: { [ws]: { chats: [rows] } } });
  await c.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: suite.server.origin });
  await c.ready();
  const { page } = c;
  await page.click(".chatItem15");
  assert.equal(await page.locator(".author15").textContent(), "Ирта · поиск");
  assert.equal(await page.locator(".text15 strong").textContent(), "Жирный");
  assert.equal(await page.locator(".facts15").textContent(), "Память · 2");
  await page.click(".tool15 >> text=Копировать");
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "**Жирный** ответ");
  await page.click(".more15");
  await page.click('dialog.flow68 .entry68 >> text="Закрепить"');
  await page.waitForFunction(() => document.querySelector(".more15").textContent === "★ Ещё");
  assert.equal(JSON.parse(await c.stored(ws)).chats[0][0][8], true);
  await page.click(".more15");
  await page.click('dialog.flow68 .entry68 >> text="Открепить"');
  await page.waitForFunction(() => document.querySelector(".more15").textContent === "Ещё");
  await c.context.close();
});
