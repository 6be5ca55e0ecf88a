// Provides: keys, row. Uses: —.
// Every name under which the desktop pages, the chat client and the host's cloud bridge keep
// something in the browser storage of the asset origin, and the fields of a conversation row.
// The pages share that storage, so a key spelled two ways is a value lost between them.
(() => {
  "use strict";

  const keys = Object.freeze({
    // Local storage: the companion's look and the settings the desktop pages share.
    look: "look7",                  // the look vector
    lookOld: "look6",               // the older look vector, read when no look7 exists
    outfit: "outfit9",              // the accessory layers
    dance: "dance74",               // "yes": dance to music
    tip: "tip10",                   // set once the first-run hint was shown
    shortcutTold: "shortcutTold40", // set once the panel said which shortcut opens it here
    sounds: "sounds11",             // "no": the mascot stays silent
    pin: "pin11",                   // "no": the mascot is not kept above windows
    interfaceStyle: "interface8",   // the interface style of pages without glass
    macStyle: "macStyle15",         // the interface style of glass pages
    clear: "clear8",                // "off": opaque panels
    silverPet: "silverPet",         // "on": the silver mascot
    motionHours: "motionHours60",   // the hours the user is usually at the computer

    // Local storage, by account: what the quick panel and the chat client hand each other.
    quickSkill: (code) => "quickSkill:" + code,         // a skill made in the quick panel, waiting for import
    jobPing: (code) => "jobPing:" + code,               // the quick panel sent a job to the computer
    taskSignal: (code) => "taskSignal:" + code,         // a background job of this account finished
    handoffPrefix: (code) => "irta:handoff:" + code + ":",
    handoff: (code, id) => "irta:handoff:" + code + ":" + id,  // rows handed over by the quick panel
    expand: (code) => "irta:expand:" + code,            // a request to open a handed-over conversation

    // Local storage of the chat client.
    workspace: (code) => "irta1:" + code,               // the workspace record of an account
    workspaceOld: "irta1",                              // the older single-account record
    draft: (workspaceKey) => "draft:" + workspaceKey,   // the composer text
    settings: "irtaSettings",
    macGlass: "macGlass15",
    model: "irtaModel",
    localModel: "localModel39",                        // { address, model } of a model server on this computer; never synchronised
    cloud: "cloud18",                                   // "on": the user chose the cloud account
    memory: "memory18",
    profile: "profile18",
    proof: (code) => "proof65:" + code,
    seenRelease: (workspaceKey) => "seenRelease78:" + workspaceKey,
    notices: (code) => "irtaNotices" + code,
    workSeen: (code) => "workSeen:" + code,             // finished and running job ids of the last pulse (this device only)
    visit: (workspaceKey) => "visit65:" + workspaceKey,

    // Session storage.
    pass: "irtaPass69",                                 // the account-guard pass of this tab
    skillsBefore: "irtaSkills",                         // tools enabled before signing in
    landing: "irta",                                    // [tool, draft] carried from the landing page
    trash: (workspaceKey) => "trash68:" + workspaceKey,
    intro: (workspaceKey) => "intro65:" + workspaceKey,
    update: "update65",
    desk: (id) => "desk35:" + id,                       // a text handed to a writing desk on its way there
    retry: "retry15",                                   // the host reloaded a chat page that did not start
  });

  // A conversation row is an array; these are its fields by index. Rows made by the quick panel
  // hold only the first six.
  const row = Object.freeze({
    question: 0, answer: 1, author: 2, files: 3, flag: 4, project: 5, id: 6, facts: 7, star: 8, reasons: 9,
  });

  Object.assign(window, { keys, row });
})();
