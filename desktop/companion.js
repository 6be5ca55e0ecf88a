// ---- Widget settings: the mascot's sounds and floating above other windows ------------------------

const WIDGET_SWITCHES = [
  { key: "sounds11", label: "Звуки Ирты", turned: (on) => { if (on) mood("happy"); } },  // the mascot plays a sound
  { key: "pin11", label: "Поверх окон", turned: (on) => mood(on ? "pin" : "unpin") },
];

// Nothing stored means on.
function widgetSetting(key) {
  try {
    return localStorage.getItem(key) !== "no";
  } catch {
    return true;
  }
}

function widgetSettings() {
  drawTools("Настройки виджета", WIDGET_SWITCHES.map((s) => ({
    label: s.label,
    checked: widgetSetting(s.key),
    run: (button) => {
      const on = !widgetSetting(s.key);
      try {
        localStorage.setItem(s.key, on ? "yes" : "no");
      } catch {}
      button.setAttribute("aria-checked", String(on));
      s.turned(on);
    },
  })));
}
