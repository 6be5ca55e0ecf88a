// The connections screen's rules without a browser: shortcut addresses and search, the note's
// file name, the calendar event's text, the secretary's inbox and link state.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const desktop = path.join(__dirname, "../../desktop");
function load() {
  const inner = {};
  const scope = vm.createContext({ TextEncoder, crypto, irtaPeek: (names) => Object.assign(inner, names) });
  scope.window = scope;
  for (const f of ["calendar.js", "client/data.js", "client/connections.js"]) vm.runInContext(fs.readFileSync(path.join(desktop, f), "utf8"), scope, { filename: f });
  return { sites: scope.sites36, ...inner };
}
const { sites, findSites, siteAddress, noteName, eventText, inboxItems, inboxStatus, telegramLink } = load();
const site = (id) => sites.find((s) => s.id === id);
const plain = (v) => JSON.parse(JSON.stringify(v));  // out of the page's realm

test("a shortcut's address carries the query whole and well formed", () => {
  const long = "я".repeat(1300);
  const cases = [
    ["rutube", "кот & пёс", false, "https://rutube.ru/search/?query=%D0%BA%D0%BE%D1%82%20%26%20%D0%BF%D1%91%D1%81"],
    ["habr", "#c++ 100%", false, "https://habr.com/ru/search/?q=%23c%2B%2B%20100%25"],
    ["youtube", "😀 кино", false, "https://www.youtube.com/results?search_query=%F0%9F%98%80%20%D0%BA%D0%B8%D0%BD%D0%BE"],
    ["ozon", "чай\ud800", false, "https://www.ozon.ru/search/?text=%D1%87%D0%B0%D0%B9%EF%BF%BD"],
    ["ozon", "\udc00x", false, "https://www.ozon.ru/search/?text=%EF%BF%BDx"],
    ["gmaps", "Красная площадь", false, "https://www.google.com/maps/search/?api=1&query=%D0%9A%D1%80%D0%B0%D1%81%D0%BD%D0%B0%D1%8F%20%D0%BF%D0%BB%D0%BE%D1%89%D0%B0%D0%B4%D1%8C"],
    ["gmaps", "Красная площадь", true, "https://www.google.com/maps/dir/?api=1&destination=%D0%9A%D1%80%D0%B0%D1%81%D0%BD%D0%B0%D1%8F%20%D0%BF%D0%BB%D0%BE%D1%89%D0%B0%D0%B4%D1%8C"],
    ["rutube", "кот", true, "https://rutube.ru/search/?query=%D0%BA%D0%BE%D1%82"],  // no route address: the search one
    ["rutube", "   ", false, null],
    ["rutube", "", false, null],
  ];
  for (const [id, query, route, want] of cases) assert.equal(siteAddress(site(id), query, route), want, `${id} ${JSON.stringify(query)}`);
  // 1200 characters at most; a pair cut in half at the edge is mended, never thrown on
  assert.equal(decodeURIComponent(siteAddress(site("dzen"), long).split("query=")[1]), "я".repeat(1200));
  const cut = siteAddress(site("dzen"), "a".repeat(1199) + "😀");
  assert.equal(decodeURIComponent(cut.split("query=")[1]), "a".repeat(1199) + "\ufffd");
  for (const s of sites) if (!s.kind) assert.match(s.search, /^https:\/\//, s.name);
});

test("the search finds names, descriptions and aliases, ё read as е", () => {
  const ids = (q) => plain(findSites(sites, q).map((s) => s.id));
  const cases = [
    ["ютуб", ["youtube"]], ["ЮТУБ", ["youtube"]], ["вайлдберриз", ["wb"]], ["вб", ["wb"]], ["дубльгис", ["2gis"]],
    ["2gis", ["2gis"]], ["обсидиан", ["obsidian"]], ["актера", ["kinopoisk"]], ["актёра", ["kinopoisk"]],
    ["маршрут", ["gmaps"]], ["нет такого", []],
  ];
  for (const [q, want] of cases) assert.deepEqual(ids(q), want, q);
  assert.equal(ids("").length, sites.length);
  assert.equal(new Set(sites.map((s) => s.id)).size, sites.length);
});

test("a note is named after its composed title, or Заметка", () => {
  const cases = [
    ["План: май/июнь", "План майиюнь.md"],
    ["?!…:;", "Заметка.md"],
    ["", "Заметка.md"],
    ["Мои\u0438\u0306 записи", "Моий записи.md"],
    ["  отчёт_2026-01 ", "отчёт_2026-01.md"],
    ["日本語 ١٢٣", "日本語 ١٢٣.md"],
    ["a/../../b", "ab.md"],
  ];
  for (const [title, want] of cases) assert.equal(noteName(title), want, title);
});

test("the event is an hour in UTC with its escaped summary, lines joined by CR LF", () => {
  const start = new Date(Date.UTC(2026, 4, 12, 9, 30));
  const now = new Date(Date.UTC(2026, 4, 1, 8, 0, 5));
  const ics = eventText({ title: "Встреча; план, итоги\\ 2", start, now, uid: "u-1" });
  assert.equal(ics, ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Irta//RU", "CALSCALE:GREGORIAN", "BEGIN:VEVENT",
    "UID:u-1@irta", "DTSTAMP:20260501T080005Z", "DTSTART:20260512T093000Z", "DTEND:20260512T103000Z",
    "SUMMARY:Встреча\\; план\\, итоги\\\\ 2", "END:VEVENT", "END:VCALENDAR", ""].join("\r\n"));
  // a long title folds at 75 octets without splitting a letter, and unfolds to itself
  const long = eventText({ title: "ж".repeat(100), start, now, uid: "u" });
  const lines = long.split("\r\n");
  assert.ok(lines.every((l) => Buffer.byteLength(l) <= 75), "every line within 75 octets");
  assert.ok(long.replace(/\r\n /g, "").includes("SUMMARY:" + "ж".repeat(100)));
  assert.match(eventText({ title: "x", start, now }), /UID:[0-9a-f-]{36}@irta\r\n/);
});

test("the inbox keeps well-formed messages and says what the user may do", () => {
  const items = inboxItems({ items: [
    { key: "k1", name: "Анна", text: "<b>привет</b>", canReply: true },
    { key: "k2", name: "Бот", text: "\u202eтекст", canReply: "yes" },
    { key: "", name: "x", text: "y" }, { name: "без ключа", text: "t" }, { key: "k3", name: 5, text: "t" }, null, "строка",
  ] });
  assert.deepEqual(plain(items.map((m) => [m.key, m.canReply])), [["k1", true], ["k2", false]]);
  assert.equal(items[0].text, "<b>привет</b>");
  const cases = [
    [[], "Нет новых сообщений за последние сутки."],
    [[{ canReply: false }], "Доступно только чтение"],
    [[{ canReply: false }, { canReply: true }], "Выбери сообщение для ответа"],
  ];
  for (const [list, want] of cases) assert.equal(inboxStatus(list), want);
  assert.deepEqual(plain(inboxItems(null)), []);
  assert.deepEqual(plain(inboxItems({ items: "no" })), []);
});

test("the link state: offered unless the service says not, linked only when it says so", () => {
  const cases = [
    [{ services: [{ id: "telegram", offered: true, connected: true }], botLink: "https://t.me/x" }, { offered: true, linked: true, bot: "https://t.me/x" }],
    [{ services: [{ id: "telegram", connected: "yes" }], botLink: "javascript:alert(1)" }, { offered: true, linked: false, bot: null }],
    [{ services: [{ id: "telegram", offered: false, connected: true }] }, { offered: false, linked: true, bot: null }],
    [{ services: [{ id: "vk" }] }, { offered: false, linked: false, bot: null }],
    [null, { offered: false, linked: false, bot: null }],
  ];
  for (const [reply, want] of cases) assert.deepEqual({ ...telegramLink(reply) }, want);
});
