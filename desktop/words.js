// Provides: addressTokens, decodeText, wordEdges. Uses: —.
// Rules over plain text that the quick panel and the chat client share: word edges, the addresses
// a text holds, and the reading of a text file's bytes. Node's tests load this file as well.
(() => {
  "use strict";

  // Cyrillic has no \b: a word edge is "not a letter or digit" on that side.
  const EDGE = "(?:^|[^\\p{L}\\p{N}])";
  const EDGE_END = "(?=[^\\p{L}\\p{N}]|$)";
  const wordEdges = Object.freeze({ start: EDGE, end: EDGE_END });

  // Extensions of files people name in messages; no such top-level domain exists, so "отчёт.pdf" is no address.
  const FILE_ENDINGS = new Set(["txt", "pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "csv", "jpg", "jpeg", "png",
    "gif", "webp", "zip", "rar", "mp3", "mp4", "mov", "json", "xml", "log", "js", "ts", "html", "htm", "exe", "apk", "heic"]);
  // Cyrillic top-level domains; a Cyrillic ending outside this list is a missing space ("г.Москва"), not an address.
  const CYRILLIC_ENDINGS = new Set(["рф", "рус", "бел", "укр", "срб", "мкд", "қаз", "онлайн", "сайт", "орг", "ком"]);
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

  // UTF-8 first; a file that is not UTF-8 is read as Windows Cyrillic, the other common encoding here.
  function decodeText(bytes) {
    try {
      return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    } catch {
      return new TextDecoder("windows-1251").decode(bytes);
    }
  }

  Object.assign(globalThis, { addressTokens, decodeText, wordEdges });
})();
