// Provides: icsCalendar. Uses: —.
// The one iCalendar writer of the pages: reminders exported from the chat client and events
// from the connections. Node's tests load this file as well.
(() => {
  "use strict";

  const PRODUCT = "-//Irta AI//RU";
  const LINE_OCTETS = 75;

  // A text value: backslash first (the others add backslashes), then the separators; a line
  // break of any kind becomes a space.
  const escapeText = (text) => String(text ?? "")
    .replace(/\\/g, "\\\\").replace(/;/g, "\\;").replace(/,/g, "\\,").replace(/\r\n|[\r\n\u2028\u2029]/g, " ");

  // UTC in the basic form, 20260131T090000Z.
  const utc = (ms) => new Date(ms).toISOString().replace(/[-:]/g, "").replace(/\.\d{3}/, "");

  // Folded at 75 octets, never inside a character: a continuation line starts with one space,
  // which counts towards its 75.
  function fold(line) {
    const out = [];
    let current = "", size = 0;
    for (const ch of line) {
      const n = new TextEncoder().encode(ch).length;
      if (size + n > LINE_OCTETS) {
        out.push(current);
        current = " ";
        size = 1;
      }
      current += ch;
      size += n;
    }
    out.push(current);
    return out.join("\r\n");
  }

  // events: [{ uid, start, end (ms), title, alarm (text or empty) }]; `now` is the DTSTAMP;
  // `product` names the writer (the connections' event files carry their own).
  function icsCalendar(events, now = Date.now(), product = PRODUCT) {
    const lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:" + escapeText(product), "CALSCALE:GREGORIAN"];
    for (const e of events) {
      lines.push("BEGIN:VEVENT", "UID:" + escapeText(e.uid), "DTSTAMP:" + utc(now),
        "DTSTART:" + utc(e.start), "DTEND:" + utc(e.end), "SUMMARY:" + escapeText(e.title));
      if (e.alarm) lines.push("BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:" + escapeText(e.alarm), "TRIGGER:PT0S", "END:VALARM");
      lines.push("END:VEVENT");
    }
    lines.push("END:VCALENDAR");
    return lines.map(fold).join("\r\n") + "\r\n";
  }

  Object.assign(globalThis, { icsCalendar });
})();
