# Prints the folder chooser's location entry as the accessibility bus sees it, one JSON line:
# {"text": ..., "selected": N} for the focused text entry of the window titled TITLE, or null.
# chooser_entry.py TITLE
import json
import sys

import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def focused_text(node, depth=0):
    if node is None or depth > 40:
        return None
    try:
        states = node.get_state_set()
        if node.get_role() == Atspi.Role.TEXT and states.contains(Atspi.StateType.FOCUSED) and \
                states.contains(Atspi.StateType.EDITABLE):
            return node
        for i in range(node.get_child_count()):
            found = focused_text(node.get_child_at_index(i), depth + 1)
            if found is not None:
                return found
    except gi.repository.GLib.Error:
        return None
    return None


answer = None
desktop = Atspi.get_desktop(0)
for a in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(a)
    for w in range(app.get_child_count() if app is not None else 0):
        window = app.get_child_at_index(w)
        if window is None or window.get_name() != sys.argv[1]:
            continue
        entry = focused_text(window)
        if entry is not None:
            text = entry.get_text_iface()
            answer = {"text": text.get_text(0, text.get_character_count()), "selected": text.get_n_selections()}
print(json.dumps(answer, ensure_ascii=False))
