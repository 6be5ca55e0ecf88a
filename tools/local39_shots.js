// Screenshots of the local model in the real chat window, light and dark: its settings section
// empty, with an address refused before any request, checked with the server's models, and an
// answer from the local server under its model's name.
const { perScheme, run, until, local } = require("./support/shots");
const localModel = require("../tests/service/local_model");

run(async () => {
  const server = await localModel.start({ models: ["qwen2.5-7b-instruct", "llama-3.2-3b-instruct", "phi-4-mini"] });
  try {
    await perScheme({ prefix: "local39", size: { width: 1280, height: 860 } }, async ({ inspect, page, shot }) => {
      const section = async () => {
        await inspect.navigate("main", local + "#settings");
        await until(() => page("return !!document.getElementById('address39')").catch(() => false), { what: "settings", timeout: 60000 });
        await page("document.querySelector('.local39').scrollIntoView({ block: 'center' }); return 1");
      };
      await section();
      await shot("empty");
      const check = async (address) => {
        await page(`const i = document.getElementById("address39"); i.value = ${JSON.stringify(address)}; document.getElementById("check39").click(); return 1`);
        await until(() => page(`return !document.getElementById("check39").disabled && document.getElementById("status39").textContent !== "Проверяю…"`));
      };
      await check("http://192.168.1.5:8080/v1");
      await shot("refused");
      await check(server.base + "/chat/completions");
      await page("document.querySelector('.local39').scrollIntoView({ block: 'center' }); return 1");
      await shot("checked");
      await inspect.navigate("main", local + "#chat");
      await until(() => page("return !!document.querySelector('#app:not([hidden]) #input15') && !document.getElementById('boot15')").catch(() => false),
        { what: "chat", timeout: 60000 });
      server.knob({ pieces: ["Привет! Я отвечаю **с этого компьютера**:\n\n", "- вопрос не ушёл в сеть;\n", "- история — последние шесть реплик.\n"] });
      await page(`const i = document.getElementById("input15"); i.value = "Ты работаешь без интернета?"; i.dispatchEvent(new Event("input"));
        document.getElementById("send15").click(); return 1`);
      await until(() => page(`return !document.querySelector(".pending15") && document.querySelectorAll(".row15").length === 1`), { what: "the answer" });
      await shot("answer", 1200);
      await page(`localStorage.removeItem("localModel39"); localStorage.removeItem("irta1:device18"); return 1`);
    });
  } finally {
    await server.stop();
  }
});
