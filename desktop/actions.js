// Tools of the quick panel: the rules behind them (plain functions node can load) and the tools menu.

// ---- Risk check: signals found in a text, on the device only -----------------------------------

const RISK_TEXT = {
  secrets: "Просят данные для входа или платежа.",
  haste: "Тебя торопят или пугают блокировкой.",
  money: "Есть просьба перевести деньги или предоставить доступ к устройству.",
  host: "Адрес назначения — ",
  verify: "Адрес требует дополнительной проверки. Сверь домен с официальным.",
  plain: "Ссылка не использует HTTPS.",
  broken: "Не удалось разобрать адрес.",
  advice: "Проверка по признакам не подтверждает безопасность. Не сообщай коды и не открывай сомнительные ссылки. Проверь запрос через знакомый официальный канал.",
  more: "Ещё адресов: ",
};

// Cyrillic has no \b: a word edge is "not a letter or digit" on that side.
const EDGE = "(?:^|[^\\p{L}\\p{N}])";
const EDGE_END = "(?=[^\\p{L}\\p{N}]|$)";
const RISK_WORDS = [
  { signal: RISK_TEXT.secrets, words: [
    /парол/u, /password/u, new RegExp(`${EDGE}(?:pin|пин)(?:[- ]?код|[- ]?code)?${EDGE_END}`, "u"), /пин-?код/u,
    /смс-?код|sms-?код|код (?:из |в )?(?:смс|sms)/u, /код подтвержд|подтверждени[ея] (?:входа|платежа|операции)/u,
    /push-?(?:код|уведомлени)|пуш-?(?:код|уведомлени)/u, /cvv|cvc/u, /seed|сид-? ?фраз|секретн\p{L}* фраз|мнемоническ/u, /код из/u,
  ] },
  { signal: RISK_TEXT.haste, words: [/немедлен/u, /срочн/u, /заблокир/u, /последний шанс/u, /осталось[^.!?\n\d]{0,12}\d+\s*минут/u] },
  { signal: RISK_TEXT.money, words: [
    /безопасн[\s\S]{0,5}?сч[её]т/u, /переведи/u, /перевест[\s\S]{0,6}?деньг/u, /установи[\s\S]{0,12}?(?:apk|приложен)/u, /anydesk/u,
  ] },
];

// Four well-known link shorteners: bit.ly and tinyurl.com worldwide, clck.ru (Яндекс) and cutt.ly, common in Russian mail.
const SHORTENERS = ["bit.ly", "tinyurl.com", "clck.ru", "cutt.ly"];
// Extensions of files people name in messages; no such top-level domain exists, so "отчёт.pdf" is no address.
const FILE_ENDINGS = new Set(["txt", "pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "csv", "jpg", "jpeg", "png",
  "gif", "webp", "zip", "rar", "mp3", "mp4", "mov", "json", "xml", "log", "js", "ts", "html", "htm", "exe", "apk", "heic"]);
// Cyrillic top-level domains; a Cyrillic ending outside this list is a missing space ("г.Москва"), not an address.
const CYRILLIC_ENDINGS = new Set(["рф", "рус", "бел", "укр", "срб", "мкд", "қаз", "онлайн", "сайт", "орг", "ком"]);
const HOSTS_SHOWN = 20;

const ADDRESS_TAIL = "[^\\s<>\"'«»`]*";
const ADDRESS = new RegExp([
  // 1: scheme or www. form, taken whole
  `((?:[a-z][a-z0-9+.-]{0,15}:\\/\\/|www\\.)${ADDRESS_TAIL})`,
  // 2: bare domain (with an optional user part, port and path), 3: its last label
  `(?:^|[^\\p{L}\\p{N}._%+@/:-])((?:[\\p{L}\\p{N}._%+-]+(?::[^\\s@/]*)?@)?(?:[\\p{L}\\p{N}-]+\\.)+(\\p{L}{2,})(?::\\d{1,5})?(?:[/?#]${ADDRESS_TAIL})?)(?![\\p{L}\\p{N}])`,
  // 4: bare IPv4 host
  `(?:^|[^\\p{N}.])(\\d{1,3}(?:\\.\\d{1,3}){3}(?::\\d{1,5})?(?:[/?#]${ADDRESS_TAIL})?)(?![\\p{N}]|\\.\\p{N})`,
].join("|"), "giu");

// Address-like tokens of a text, in order: { raw, scheme } (scheme false for bare addresses).
function addressTokens(text) {
  const found = [];
  for (const m of String(text ?? "").matchAll(ADDRESS)) {
    let raw = (m[1] || m[2] || m[4]).replace(/[.,;:!?)\]}'"»…]+$/u, "");
    if (m[2]) {
      const ending = m[3].toLowerCase();
      const hasPath = /[/?#]/u.test(m[2]);
      if (!hasPath && FILE_ENDINGS.has(ending)) continue;
      if (/[^a-z]/u.test(ending) && !CYRILLIC_ENDINGS.has(ending)) continue;
      // user@domain without a path or password is a mail address, not a link
      const at = raw.lastIndexOf("@");
      if (at >= 0 && !hasPath && !raw.slice(0, at).includes(":")) continue;
    }
    if (raw) found.push({ raw, scheme: Boolean(m[1]) && !/^www\./iu.test(m[1]) });
  }
  return found;
}

const IPV4 = /^\d{1,3}(?:\.\d{1,3}){3}$/u;

// What one address says: { host } or { broken: true }, plus the extra-check and plain-link flags.
function inspectAddress({ raw, scheme }) {
  let url;
  try {
    url = new URL(scheme ? raw : `https://${raw}`);
  } catch {
    return { broken: true };
  }
  const host = url.hostname.replace(/\.$/u, "").toLowerCase();
  if (!host) return { broken: true };
  const short = SHORTENERS.some((s) => host === s || host.endsWith(`.${s}`));
  return {
    host,
    verify: Boolean(url.username || url.password) || IPV4.test(host) || host.includes("xn--") || short,
    plain: url.protocol !== "https:",
  };
}

// The signal lines of a text, each at most once, in the fixed order.
function riskSignals(input) {
  const text = String(input ?? "");
  const lower = text.toLowerCase();
  const lines = [];
  const add = (line) => { if (!lines.includes(line)) lines.push(line); };
  for (const group of RISK_WORDS) if (group.words.some((re) => re.test(lower))) add(group.signal);
  const hosts = new Set();
  for (const token of addressTokens(text)) {
    const seen = inspectAddress(token);
    if (seen.host && !hosts.has(seen.host)) {
      hosts.add(seen.host);
      if (hosts.size <= HOSTS_SHOWN) add(RISK_TEXT.host + seen.host);
    }
    if (seen.verify) add(RISK_TEXT.verify);
    if (seen.plain) add(RISK_TEXT.plain);
    if (seen.broken) add(RISK_TEXT.broken);
  }
  if (hosts.size > HOSTS_SHOWN) add(RISK_TEXT.more + (hosts.size - HOSTS_SHOWN));
  return lines;
}

function riskAnswer(text) {
  const lines = riskSignals(text);
  return `${lines.length ? `${lines.join("\n")}\n\n` : ""}${RISK_TEXT.advice}`;
}

// ---- Text-file attachment ------------------------------------------------------------------------

const TEXT_FILE = {
  endings: /\.(?:txt|md|csv|json|log|xml)$/iu,
  bytes: 44000,
  chars: 11000,
  pick: "Выбери текстовый файл до 11 000 знаков.",
  empty: "Нужен непустой текст до 11 000 знаков.",
  together: "Файл и вопрос вместе должны уместиться в 11 000 знаков.",
};

// Checked before anything is read.
function textFileRefusal(name, bytes) {
  if (!TEXT_FILE.endings.test(String(name ?? "")) || !(bytes <= TEXT_FILE.bytes)) return TEXT_FILE.pick;
  return "";
}

// Checked on the decoded text against what the field already holds.
function textRefusal(text, name, fieldLength) {
  if (!text || text.length > TEXT_FILE.chars || text.includes("\0")) return TEXT_FILE.empty;
  if (fieldLength + text.length + String(name).length + 10 > TEXT_FILE.chars) return TEXT_FILE.together;
  return "";
}

function withTextFile(field, name, text) {
  return [...(field ? [field] : []), `📎 ${name}`, text].join("\n");
}

if (typeof module === "object" && module && module.exports) {
  module.exports = { riskSignals, riskAnswer, addressTokens, textFileRefusal, textRefusal, withTextFile, SHORTENERS };
}
