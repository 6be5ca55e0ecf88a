// Provides: showLegal. Uses: modal.
// The legal documents under "Документы": short texts shipped with the client.
(() => {
  "use strict";
  const documents = [
    ["Условия использования", [
      "Ирта AI — помощник на твоём компьютере. Ответы моделей могут быть неточными: проверяй важное перед тем, как на него опираться.",
      "Действия на компьютере Ирта выполняет только по твоей просьбе и с твоего подтверждения там, где оно требуется.",
      "Не используй Ирту для того, что нарушает закон или права других людей.",
    ]],
    ["Конфиденциальность", [
      "Без облачного аккаунта чаты, черновики и файлы хранятся только в этом браузере на этом компьютере.",
      "С облачным аккаунтом вопросы передаются сервису для ответа, а чаты синхронизируются, если синхронизация включена.",
      "Отчёт об ошибке содержит только раздел, версию, платформу и дату — без текста чатов.",
    ]],
    ["Открытые библиотеки", [
      "marked, Prism, DOMPurify, fflate, GSAP и шрифт Montserrat — каждая под лицензией своего автора.",
    ]],
  ];
  function showLegal() {
    return modal({ title: "Документы", className: "legal15", content: (body) => {
      for (const [title, paragraphs] of documents) {
        const d = document.createElement("details");
        const s = document.createElement("summary");
        s.textContent = title;
        d.append(s);
        for (const text of paragraphs) {
          const p = document.createElement("p");
          p.textContent = text;
          d.append(p);
        }
        body.append(d);
      }
    } });
  }
  Object.assign(window, { showLegal });
})();
