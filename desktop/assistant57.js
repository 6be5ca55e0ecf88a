// Tasks that reach the panel from elsewhere: a task typed in the chat window and offered here.
// Tasks from other devices and the shared folder are not built yet.

// A dialog of the page is open: the approval or the pick-one menu.
const dialogOpen57 = () => (typeof approval !== "undefined" && approval?.open()) || !!byId("choices")?.open;

// Host hook: the chat window hands over a task for this computer. It goes into the field for the
// user to check; nothing runs until they press Enter.
function offer57(goal) {
  const text = typeof goal === "string" ? goal.slice(0, FIELD_LIMIT) : "";
  if (!text.trim()) return;
  if (busy || dialogOpen57() || field.value.trim() || pic) {
    grow();
    setStatus("Заверши текущий вопрос и повтори запрос");
    return;
  }
  field.value = text;
  if (editMode === "ask") editMode = "confirm";
  const command = parse12(text) || ui13(text);
  if (!command) setScreen14(true);
  grow();
  fitField();
  setStatus("Проверь задачу и нажми Enter");
  field.focus();
}
