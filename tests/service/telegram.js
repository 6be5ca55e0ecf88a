// Telegram as far as the personal Telegram panel needs it: a loopback WebSocket server speaking
// MTProto (the obfuscated intermediate transport, the key exchange, encrypted messages) on the
// client library's own TL maps and crypto, with its own server key. Nothing here reaches Telegram.
//
//   const telegram = require("../service/telegram");
//   const tg = await telegram.start({ password: "секрет" });   // free port, new server key
//   tg.settings                  // { address, key }: what the host hands the page in tests
//   tg.loginUrl()                // the login address the newest QR step was given (or null)
//   tg.scan()                    // the phone scans the current address: the client is told at once
//   tg.fail("messages.getHistory", { code: 500, message: "INTERNAL" })  // the next such call fails
//   tg.drop("messages.sendMessage")   // the next such call closes its connection unanswered
//   tg.dropAfter("messages.sendMessage")   // … after doing what it asks (the answer is lost)
//   tg.calls / tg.connections / tg.sent / tg.loggedOut   // what happened
//   tg.secrets                   // every login token and auth key it gave out
//   await tg.stop();
//
// Dialogs: `tg.peers` (users, bots, a group, a channel, the user's own chat) and `tg.history`
// (peer id → messages, oldest first) may be changed before the client asks; `tokenSeconds`
// sets how long a login address lives before the client asks for the next one.
const http = require("node:http");
const nodeCrypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const { WebSocketServer } = require("ws");

const modules = path.join(__dirname, "../../node_modules");
let kit = null;
// The library is ES modules; loaded once per process.
async function library() {
  if (kit) return kit;
  const [runtime, tl, wasm, utils, Long, readers, writers] = await Promise.all([
    import("@mtcute/tl-runtime"), import("@mtcute/tl"), import("@mtcute/wasm"), import("@mtcute/core/utils.js"),
    import("long"), import("@mtcute/tl/binary/reader.js"), import("@mtcute/tl/binary/writer.js")]);
  wasm.initSync(fs.readFileSync(path.join(modules, "@mtcute/wasm/mtcute.wasm")));
  const crypto = {
    sha1: wasm.sha1, sha256: wasm.sha256,
    createAesIge: (key, iv) => ({ encrypt: (d) => wasm.ige256Encrypt(d, key, iv), decrypt: (d) => wasm.ige256Decrypt(d, key, iv) }),
  };
  const schema = JSON.parse(fs.readFileSync(path.join(modules, "@mtcute/tl/api-schema.json"), "utf8"));
  const readerMap = { ...(readers.__tlReaderMap ?? readers.default.__tlReaderMap) };
  const writerMap = writers.__tlWriterMap ?? writers.default.__tlWriterMap;
  const classes = new Map();
  for (const e of schema.e) {
    if (e.kind === "class") classes.set(e.name, e);
    else readerMap[e.id] = methodReader(e);  // the server reads what clients call
  }
  kit = { ...runtime, tl, wasm, utils, Long: Long.default ?? Long, readerMap, writerMap, crypto, classes };
  return kit;
}

const camel = (s) => s.replace(/_([a-z0-9])/g, (_, c) => c.toUpperCase());
function valueReader(type) {
  switch (type) {
    case "int": return function () { return this.int(); };
    case "long": return function () { return this.long(); };
    case "double": return function () { return this.double(); };
    case "string": return function () { return this.string(); };
    case "bytes": return function () { return this.bytes(); };
    case "int128": return function () { return this.int128(); };
    case "int256": return function () { return this.int256(); };
    case "Bool": return function () { return this.boolean(); };
    default: return function () { return this.object(); };
  }
}
function methodReader(entry) {
  const args = entry.arguments.map((a) => {
    const one = valueReader(a.type);
    const pred = a.typeModifiers?.predicate?.match(/^(\w+)\.(\d+)$/);
    return { name: a.name, key: camel(a.name), type: a.type, pred, read: a.typeModifiers?.isVector ? function () { return this.vector(one); } : one };
  });
  return (r) => {
    const out = { _: entry.name };
    const flags = {};
    for (const a of args) {
      if (a.type === "#") { flags[a.name] = r.uint(); continue; }
      if (a.pred && !(flags[a.pred[1]] & (1 << Number(a.pred[2])))) continue;
      out[a.key] = a.type === "true" ? true : a.read.call(r);
    }
    return out;
  };
}

// An object of the schema with every required member not given set to its type's zero.
function make(name, fields = {}) {
  const entry = kit.classes.get(name);
  if (!entry) throw new Error("no such type: " + name);
  const out = { _: name, ...fields };
  for (const a of entry.arguments) {
    const key = camel(a.name);
    if (a.type === "#" || a.typeModifiers?.predicate || key in out) continue;
    if (a.typeModifiers?.isVector) { out[key] = []; continue; }
    const zero = { int: 0, long: kit.Long.ZERO, double: 0, string: "", bytes: new Uint8Array(0), Bool: false,
      int128: new Uint8Array(16), int256: new Uint8Array(32) }[a.type];
    if (zero === undefined) throw new Error(`${name}.${key} has no zero`);
    out[key] = zero;
  }
  return out;
}

// Telegram's 2048-bit group (the client knows it and skips its primality test).
const DH_PRIME = BigInt("0xC71CAEB9C6B1C9048E6C522F70F13F73980D40238E3E21C14934D037563D930F48198A0AA7C14058229493D22530F4DBFA336F6E0AC925139543AED44CCE7C3720FD51F69458705AC68CD4FE6B6B13ABDC9746512969328454F18FAF8C595F642477FE96BB2A941D5BCD1D4AC8CC49880708FA9B378E3C4F3A9060BEE67CF9A4A4A695811051907E162753B56B0F6B410DBA74D8A84B2A14B3144E0EF1284754FD17ED950D5965B4B9DD46582DB1178D169C6BC465B0D6FF9CA3928FEF5B9AE4E418FC15E83EBEA0F87FA9FF5EED70050DED2849F47BF959D956850CE929851F0D8115F635B105EE2E4E15D04B2454BF6F4FADF034B10403119CD8E3B92FCC5B");
const G = 3n;
const PQ = { pq: Buffer.from("17ED48941A08F981", "hex"), p: Buffer.from("494C553B", "hex"), q: Buffer.from("53911073", "hex") };
const RPC_RESULT = 0xf35c6d01, CONTAINER = 0x73f1f8dc, GZIP = 0x3072cfa1;

const toBig = (b) => (b.length ? BigInt("0x" + Buffer.from(b).toString("hex")) : 0n);
function toBytes(n, size = 256) {
  let hex = n.toString(16);
  if (hex.length % 2) hex = "0" + hex;
  const raw = Buffer.from(hex, "hex");
  if (!size || raw.length >= size) return new Uint8Array(raw);
  const out = new Uint8Array(size);
  out.set(raw, size - raw.length);
  return out;
}
function modPow(b, e, m) {
  let r = 1n;
  b %= m;
  for (; e > 0n; e >>= 1n, b = b * b % m) if (e & 1n) r = r * b % m;
  return r;
}
const cat = (...parts) => new Uint8Array(Buffer.concat(parts.map((p) => Buffer.from(p))));
const sha256 = (...parts) => new Uint8Array(nodeCrypto.createHash("sha256").update(Buffer.concat(parts.map((p) => Buffer.from(p)))).digest());

// An RSA key whose fingerprint's hex has no leading zero (the client compares unpadded hex).
function serverKey() {
  for (;;) {
    const { publicKey, privateKey } = nodeCrypto.generateKeyPairSync("rsa", { modulusLength: 2048, publicExponent: 65537 });
    const pem = publicKey.export({ type: "pkcs1", format: "pem" });
    const parsed = kit.utils.parsePublicKey(kit.crypto, pem);
    if (parsed.fingerprint.startsWith("0")) continue;
    const jwk = privateKey.export({ format: "jwk" });
    const big = (s) => toBig(Buffer.from(s, "base64url"));
    return { pem, fingerprint: parsed.fingerprint, n: big(jwk.n), d: big(jwk.d) };
  }
}

// The people, bots and chats of the signed-in account, and their last messages.
function defaultPeers() {
  return [
    { kind: "self", id: 1000, firstName: "Ирина", lastName: "Котова", username: "irina" },
    { kind: "user", id: 1001, firstName: "Анна", lastName: "Смирнова" },
    { kind: "user", id: 1002, firstName: "Борис", lastName: "" },
    { kind: "bot", id: 1003, firstName: "Погода", lastName: "", username: "weather_bot" },
    { kind: "group", id: 2001, title: "Семья" },
    { kind: "channel", id: 3001, title: "Новости" },
  ];
}
function defaultHistory() {
  const t = Math.floor(Date.now() / 1000) - 3600;
  return {
    1000: [{ id: 1, out: true, text: "заметка себе", date: t }],
    1001: [{ id: 2, out: false, text: "Привет! Как дела?", date: t + 60 }, { id: 3, out: true, text: "Хорошо, спасибо", date: t + 120 },
      { id: 4, out: false, text: "", media: true, date: t + 180 }, { id: 5, out: false, text: "Увидимся завтра", date: t + 240 }],
    1002: [{ id: 6, out: false, text: "<b>жирный?</b>", date: t + 300 }],
    1003: [{ id: 7, out: false, text: "Солнечно", date: t + 310 }],
    2001: [{ id: 8, out: false, from: 1001, text: "Ужин в 7", date: t + 320 }],
    3001: [{ id: 9, out: false, text: "Новость", date: t + 330 }],
  };
}

async function start({ password = null, tokenSeconds = 30, apiId = 12345, apiHash = "0123456789abcdef0123456789abcdef" } = {}) {
  await library();
  const key = serverKey();
  const { TlBinaryReader, TlBinaryWriter, Long } = kit;
  const tg = {
    peers: defaultPeers(), history: defaultHistory(), password, tokenSeconds,
    calls: [], connections: [], sent: [], loggedOut: 0, apiId, apiHash,
    secrets: [],  // every login token and auth key given out, to look for where they must not be
  };
  const knobs = [];
  const keys = new Map();  // auth key id (hex) → { key, session }
  let nextConn = 1, nextMsg = 100;
  let lastMsgId = 0n;
  const logins = new Map();  // session → { conn, token, expires, scanned }: its newest login address
  let newest = null;         // the session given a login address last
  const srp = new Map();    // srp id → { b, B }

  // Server message ids: time-based, rising, odd (answers 1 mod 4, pushes 3 mod 4).
  function serverMsgId(push) {
    let id = (BigInt(Math.floor(Date.now() / 1000)) << 32n) | BigInt(push ? 3 : 1);
    if (id <= lastMsgId) id = ((lastMsgId >> 2n) + 1n) << 2n | BigInt(push ? 3 : 1);
    lastMsgId = id;
    return Long.fromString(id.toString(), true).toSigned();
  }

  const self = () => tg.peers.find((p) => p.kind === "self");
  const accessHash = (id) => Long.fromNumber(id * 7919 + 17);
  const tlUser = (p) => make("user", { id: p.id, accessHash: accessHash(p.id), firstName: p.firstName, lastName: p.lastName || undefined,
    username: p.username, bot: p.kind === "bot" || undefined, botInfoVersion: p.kind === "bot" ? 1 : undefined, self: p.kind === "self" || undefined });
  const tlChat = (p) => (p.kind === "group"
    ? make("chat", { id: p.id, title: p.title, photo: { _: "chatPhotoEmpty" }, participantsCount: 3, date: 0, version: 1 })
    : make("channel", { id: p.id, title: p.title, accessHash: accessHash(p.id), photo: { _: "chatPhotoEmpty" }, date: 0, broadcast: true }));
  const peerOf = (p) => (p.kind === "group" ? { _: "peerChat", chatId: p.id } : p.kind === "channel" ? { _: "peerChannel", channelId: p.id } : { _: "peerUser", userId: p.id });
  function tlMessage(p, m) {
    const me = self().id;
    return make("message", { id: m.id, out: m.out || undefined, peerId: peerOf(p), date: m.date, message: m.text,
      fromId: p.kind === "group" ? { _: "peerUser", userId: m.out ? me : m.from ?? p.id } : m.out ? { _: "peerUser", userId: me } : undefined,
      media: m.media ? { _: "messageMediaUnsupported" } : undefined });
  }
  const users = () => tg.peers.filter((p) => p.kind !== "group" && p.kind !== "channel").map(tlUser);
  const chats = () => tg.peers.filter((p) => p.kind === "group" || p.kind === "channel").map(tlChat);
  function peerFromInput(input) {
    const id = input?._ === "inputPeerSelf" ? self().id : Number(input?.userId ?? input?.chatId ?? input?.channelId);
    return tg.peers.find((p) => p.id === id) || null;
  }
  const rpcError = (code, message) => ({ error: { _: "mt_rpc_error", errorCode: code, errorMessage: message } });

  // The answer to one call, or { error }, or { drop: true }.
  async function handle(conn, session, call) {
    let q = call;
    while (["invokeWithLayer", "initConnection", "invokeWithoutUpdates"].includes(q._)) {
      if (q._ === "initConnection") conn.init = { apiId: q.apiId, deviceModel: q.deviceModel, appVersion: q.appVersion };
      q = q.query;
    }
    const method = q._;
    const { _, ...params } = q;
    tg.calls.push({ method, params, connection: conn.id, at: Date.now() });
    const at = knobs.findIndex((k) => k.method === method || k.method === "*");
    const knob = at >= 0 ? knobs.splice(at, 1)[0] : {};
    if (knob.drop) return { drop: true };
    if (knob.delay) await new Promise((r) => setTimeout(r, knob.delay));
    if (knob.error) return rpcError(knob.error.code, knob.error.message);
    const reply = await apply(conn, session, q);
    return knob.dropAfter ? { drop: true } : reply;
  }

  async function apply(conn, session, q) {
    const method = q._;
    const signedIn = () => session.user != null;
    switch (method) {
      case "help.getConfig":
        return { result: make("config", { date: Math.floor(Date.now() / 1000), expires: Math.floor(Date.now() / 1000) + 3600, thisDc: 2,
          dcOptions: [make("dcOption", { id: 2, ipAddress: "127.0.0.1", port: conn.port })], meUrlPrefix: "https://t.me/" }) };
      case "help.getNearestDc":
        return { result: make("nearestDc", { country: "RU", thisDc: 2, nearestDc: 2 }) };
      case "auth.exportLoginToken": {
        if (q.apiId !== tg.apiId || q.apiHash !== tg.apiHash) return rpcError(400, "API_ID_INVALID");
        if (logins.get(session)?.scanned) {
          if (tg.password) return rpcError(401, "SESSION_PASSWORD_NEEDED");
          session.user = self().id;
          logins.delete(session);
          return { result: make("auth.loginTokenSuccess", { authorization: make("auth.authorization", { user: tlUser(self()) }) }) };
        }
        const expires = Math.ceil(Date.now() / 1000) + tg.tokenSeconds;
        const login = { conn, token: new Uint8Array(nodeCrypto.randomBytes(24)), expires, scanned: false };
        logins.set(session, login);
        tg.secrets.push(login.token);
        newest = session;
        return { result: make("auth.loginToken", { expires, token: login.token }) };
      }
      case "account.getPassword": {
        if (!tg.password) return { result: make("account.password", { newAlgo: { _: "passwordKdfAlgoUnknown" }, newSecureAlgo: { _: "securePasswordKdfAlgoUnknown" }, secureRandom: new Uint8Array(32) }) };
        const algo = passwordAlgo();
        const v = modPow(G, toBig(await passwordHash(tg.password, algo.salt1, algo.salt2)), DH_PRIME);
        const k = toBig(sha256(algo.p, toBytes(G)));
        const b = toBig(nodeCrypto.randomBytes(256));
        const B = (k * v + modPow(G, b, DH_PRIME)) % DH_PRIME;
        const srpId = Long.fromBits(nodeCrypto.randomBytes(4).readInt32LE(), nodeCrypto.randomBytes(4).readInt32LE());
        srp.set(srpId.toString(), { b, B, v, algo });
        return { result: make("account.password", { hasPassword: true, currentAlgo: algo, srpB: toBytes(B), srpId, hint: "подсказка",
          newAlgo: { _: "passwordKdfAlgoUnknown" }, newSecureAlgo: { _: "securePasswordKdfAlgoUnknown" }, secureRandom: new Uint8Array(32) }) };
      }
      case "auth.checkPassword": {
        const check = q.password;
        const known = check && srp.get(String(check.srpId));
        if (!known || !logins.get(session)?.scanned) return rpcError(400, "SRP_ID_INVALID");
        srp.delete(String(check.srpId));
        const { b, B, v, algo } = known;
        const A = toBig(check.A);
        const u = toBig(sha256(toBytes(A), toBytes(B)));
        const S = modPow(A * modPow(v, u, DH_PRIME) % DH_PRIME, b, DH_PRIME);
        const K = sha256(toBytes(S));
        const hp = sha256(algo.p), hg = sha256(toBytes(G));
        const M1 = sha256(hp.map((x, i) => x ^ hg[i]), sha256(algo.salt1), sha256(algo.salt2), toBytes(A), toBytes(B), K);
        if (!Buffer.from(M1).equals(Buffer.from(check.M1))) return rpcError(400, "PASSWORD_HASH_INVALID");
        session.user = self().id;
        logins.delete(session);
        return { result: make("auth.authorization", { user: tlUser(self()) }) };
      }
      case "users.getUsers":
        if (!signedIn()) return rpcError(401, "AUTH_KEY_UNREGISTERED");
        return { vector: [tlUser(self())] };
      case "updates.getState":
        if (!signedIn()) return rpcError(401, "AUTH_KEY_UNREGISTERED");
        return { result: make("updates.state", { pts: 1, qts: 0, date: Math.floor(Date.now() / 1000), seq: 0, unreadCount: 0 }) };
      case "messages.getDialogs": {
        if (!signedIn()) return rpcError(401, "AUTH_KEY_UNREGISTERED");
        const shown = tg.peers.filter((p) => (tg.history[p.id] || []).length).slice(0, q.limit);
        const last = (p) => tg.history[p.id][tg.history[p.id].length - 1];
        return { result: make("messages.dialogs", {
          dialogs: shown.map((p) => make("dialog", { peer: peerOf(p), topMessage: last(p).id, notifySettings: make("peerNotifySettings") })),
          messages: shown.map((p) => tlMessage(p, last(p))), chats: chats(), users: users() }) };
      }
      case "messages.getHistory": {
        if (!signedIn()) return rpcError(401, "AUTH_KEY_UNREGISTERED");
        const p = peerFromInput(q.peer);
        if (!p) return rpcError(400, "PEER_ID_INVALID");
        const list = (tg.history[p.id] || []).slice(-q.limit).reverse();  // newest first, as Telegram answers
        return { result: make("messages.messages", { messages: list.map((m) => tlMessage(p, m)), chats: chats(), users: users() }) };
      }
      case "messages.sendMessage": {
        if (!signedIn()) return rpcError(401, "AUTH_KEY_UNREGISTERED");
        const p = peerFromInput(q.peer);
        if (!p) return rpcError(400, "PEER_ID_INVALID");
        if (q.message.length > 4096) return rpcError(400, "MESSAGE_TOO_LONG");
        if (tg.sent.some((m) => m.randomId === String(q.randomId))) return rpcError(500, "RANDOM_ID_DUPLICATE");
        const m = { id: nextMsg++, out: true, text: q.message, date: Math.floor(Date.now() / 1000) };
        (tg.history[p.id] ||= []).push(m);
        tg.sent.push({ peer: p.id, text: q.message, randomId: String(q.randomId) });
        return { result: make("updateShortSentMessage", { out: true, id: m.id, pts: 1, ptsCount: 1, date: m.date }) };
      }
      case "auth.logOut":
        if (!signedIn()) return rpcError(401, "AUTH_KEY_UNREGISTERED");
        session.user = null;
        tg.loggedOut++;
        return { result: make("auth.loggedOut") };
      default:
        return rpcError(400, "METHOD_NOT_IN_STAND_IN");
    }
  }

  let algoOnce = null;
  function passwordAlgo() {
    algoOnce ||= make("passwordKdfAlgoSHA256SHA256PBKDF2HMACSHA512iter100000SHA256ModPow",
      { salt1: new Uint8Array(nodeCrypto.randomBytes(8)), salt2: new Uint8Array(nodeCrypto.randomBytes(16)), g: Number(G), p: toBytes(DH_PRIME) });
    return algoOnce;
  }
  async function passwordHash(password, salt1, salt2) {
    const SH = (data, salt) => sha256(salt, data, salt);
    const ph1 = SH(SH(Buffer.from(password, "utf8"), salt1), salt2);
    const slow = nodeCrypto.pbkdf2Sync(Buffer.from(ph1), Buffer.from(salt1), 100000, 64, "sha512");
    return SH(slow, salt2);
  }

  // ---- one connection: the obfuscated stream, the key exchange, encrypted messages ----

  function serve(ws, port) {
    const conn = { id: nextConn++, ws, port, buffer: Buffer.alloc(0), init: null };
    const record = { id: conn.id, opened: Date.now(), closed: null };
    tg.connections.push(record);
    let rx = null, txc = null, handshake = {}, authKey = null, session = null;
    ws.on("close", () => { record.closed = Date.now(); });
    ws.on("error", () => {});
    const sendPacket = (bytes) => {
      if (ws.readyState !== ws.OPEN) return;
      const len = Buffer.alloc(4);
      len.writeUInt32LE(bytes.length);
      ws.send(txc.update(Buffer.concat([len, Buffer.from(bytes)])));
    };
    const plain = (obj) => {
      const body = TlBinaryWriter.serializeObject(kit.writerMap, obj);
      const w = Buffer.alloc(20);
      const id = serverMsgId(false);
      w.writeInt32LE(id.low, 8); w.writeInt32LE(id.high, 12); w.writeUInt32LE(body.length, 16);
      sendPacket(Buffer.concat([w, Buffer.from(body)]));
    };
    function encrypted(body, push = false) {
      const id = serverMsgId(push);
      const head = Buffer.alloc(32);
      Buffer.from(session.salt).copy(head, 0);
      Buffer.from(session.id).copy(head, 8);
      head.writeInt32LE(id.low, 16); head.writeInt32LE(id.high, 20);
      head.writeUInt32LE(session.seq++ * 2 + 1, 24);
      head.writeUInt32LE(body.length, 28);
      let pad = 12 + ((16 - ((32 + body.length + 12) % 16)) % 16);
      const data = Buffer.concat([head, Buffer.from(body), nodeCrypto.randomBytes(pad)]);
      const msgKey = sha256(authKey.key.subarray(96, 128), data).subarray(8, 24);
      const out = kit.utils.createAesIgeForMessage(kit.crypto, authKey.key, msgKey, false).encrypt(data);
      sendPacket(cat(authKey.id, msgKey, out));
    }
    conn.push = (obj) => {
      if (!session) return;
      encrypted(TlBinaryWriter.serializeObject(kit.writerMap, obj), true);
    };
    function answer(reqMsgId, reply) {
      const w = TlBinaryWriter.alloc(kit.writerMap, 8 << 20);
      w.uint(RPC_RESULT);
      w.long(reqMsgId);
      if (reply.error) w.object(reply.error);
      else if (reply.vector) w.vector(w.object, reply.vector);
      else w.object(reply.result);
      encrypted(w.result());
    }
    async function message(msgId, reader) {
      const id = reader.uint();
      if (id === CONTAINER) {
        const count = reader.uint();
        for (let i = 0; i < count; i++) {
          const inner = reader.long();
          reader.uint();
          const length = reader.uint();
          await message(inner, new TlBinaryReader(kit.readerMap, reader.raw(length)));
        }
        return;
      }
      if (id === GZIP) return message(msgId, new TlBinaryReader(kit.readerMap, kit.wasm.gunzip(reader.bytes())));
      const obj = reader.object(id);
      switch (obj._) {
        case "mt_msgs_ack": return;
        case "mt_msgs_state_req": {
          // 4|32|64: received, processed, answer made (the answer may have been lost on the way)
          const info = new Uint8Array(obj.msgIds.map((id) => (session.answered.has(String(id)) ? 100 : 1)));
          return encrypted(TlBinaryWriter.serializeObject(kit.writerMap, { _: "mt_msgs_state_info", reqMsgId: msgId, info }));
        }
        case "mt_ping": case "mt_ping_delay_disconnect":
          return encrypted(TlBinaryWriter.serializeObject(kit.writerMap, { _: "mt_pong", msgId, pingId: obj.pingId }));
        case "mt_get_future_salts": {
          const now = Math.floor(Date.now() / 1000);
          const salt = Long.fromBytesLE([...session.salt]);
          const w = TlBinaryWriter.alloc(kit.writerMap, 64);
          w.uint(0xae500895); w.long(msgId); w.int(now); w.uint(1);
          w.int(now - 60); w.int(now + 3600); w.long(salt);
          return encrypted(w.result());
        }
        default: {
          session.answered.add(String(msgId));
          const reply = await handle(conn, session, obj);
          if (reply.drop) { ws.terminate(); return; }
          answer(msgId, reply);
        }
      }
    }
    function exchange(data) {
      const r = new TlBinaryReader(kit.readerMap, data, 20);
      const req = r.object();
      if (req._ === "mt_req_pq_multi") {
        handshake = { nonce: req.nonce, serverNonce: new Uint8Array(nodeCrypto.randomBytes(16)) };
        plain({ _: "mt_resPQ", nonce: req.nonce, serverNonce: handshake.serverNonce, pq: PQ.pq,
          serverPublicKeyFingerprints: [Long.fromString(key.fingerprint, true, 16)] });
      } else if (req._ === "mt_req_DH_params") {
        // RSA_PAD undone: the key's private exponent, then the AES layer keyed by the client.
        const opened = toBytes(modPow(toBig(req.encryptedData), key.d, key.n));
        const tempKey = opened.subarray(0, 32).map((x, i) => x ^ sha256(opened.subarray(32))[i]);
        const withHash = kit.crypto.createAesIge(tempKey, new Uint8Array(32)).decrypt(opened.subarray(32));
        const inner = withHash.subarray(0, 192).reverse();
        if (!Buffer.from(sha256(tempKey, inner).subarray(0, 32)).equals(Buffer.from(withHash.subarray(192)))) throw new Error("bad RSA padding");
        const pq = new TlBinaryReader(kit.readerMap, inner).object();
        handshake.newNonce = pq.newNonce;
        handshake.a = toBig(nodeCrypto.randomBytes(256));
        const [aesKey, aesIv] = kit.utils.generateKeyAndIvFromNonce(kit.crypto, handshake.serverNonce, pq.newNonce);
        handshake.aes = kit.crypto.createAesIge(aesKey, aesIv);
        const body = TlBinaryWriter.serializeObject(kit.writerMap, { _: "mt_server_DH_inner_data", nonce: handshake.nonce,
          serverNonce: handshake.serverNonce, g: Number(G), dhPrime: toBytes(DH_PRIME), gA: toBytes(modPow(G, handshake.a, DH_PRIME)),
          serverTime: Math.floor(Date.now() / 1000) });
        let blob = cat(kit.crypto.sha1(body), body);
        blob = cat(blob, nodeCrypto.randomBytes((16 - (blob.length % 16)) % 16));
        plain({ _: "mt_server_DH_params_ok", nonce: handshake.nonce, serverNonce: handshake.serverNonce, encryptedAnswer: handshake.aes.encrypt(blob) });
      } else if (req._ === "mt_set_client_DH_params") {
        const opened = handshake.aes.decrypt(req.encryptedData);
        const inner = new TlBinaryReader(kit.readerMap, opened, 20).object();
        const k = toBytes(modPow(toBig(inner.gB), handshake.a, DH_PRIME));
        const id = kit.crypto.sha1(k).subarray(-8);
        keys.set(Buffer.from(id).toString("hex"), { key: k, id, sessions: new Map() });
        tg.secrets.push(k);
        const aux = kit.crypto.sha1(k).subarray(0, 8);
        plain({ _: "mt_dh_gen_ok", nonce: handshake.nonce, serverNonce: handshake.serverNonce,
          newNonceHash1: kit.crypto.sha1(cat(handshake.newNonce, [1], aux)).subarray(4, 20) });
      }
    }
    async function packet(data) {
      if (data.readUInt32LE(0) === 0 && data.readUInt32LE(4) === 0) return exchange(data);
      authKey = keys.get(data.subarray(0, 8).toString("hex"));
      if (!authKey) { ws.close(); return; }
      const msgKey = data.subarray(8, 24);
      const opened = Buffer.from(kit.utils.createAesIgeForMessage(kit.crypto, authKey.key, msgKey, true).decrypt(data.subarray(24)));
      const sid = opened.subarray(8, 16).toString("hex");
      session = authKey.sessions.get(sid);
      if (!session) {
        session = { id: opened.subarray(8, 16), salt: opened.subarray(0, 8), seq: 0, user: authKey.user ?? null, key: authKey, answered: new Set() };
        authKey.sessions.set(sid, session);
      }
      conn.session = session;
      const msgId = new kit.Long(opened.readInt32LE(16), opened.readInt32LE(20));
      const length = opened.readUInt32LE(28);
      await message(msgId, new TlBinaryReader(kit.readerMap, opened.subarray(32, 32 + length)));
      authKey.user = session.user;
    }
    let chain = Promise.resolve();
    ws.on("message", (chunk) => {
      chunk = Buffer.from(chunk);
      if (!rx) {
        // The first 64 bytes set the stream ciphers: the client's key and its mirror for ours.
        const init = chunk.subarray(0, 64);
        rx = nodeCrypto.createDecipheriv("aes-256-ctr", init.subarray(8, 40), init.subarray(40, 56));
        const rev = Buffer.from(init.subarray(8, 56)).reverse();
        txc = nodeCrypto.createCipheriv("aes-256-ctr", rev.subarray(0, 32), rev.subarray(32, 48));
        const tag = rx.update(init).subarray(56, 60);
        if (tag.readUInt32LE(0) !== 0xeeeeeeee) { ws.close(); return; }
        chunk = chunk.subarray(64);
      }
      conn.buffer = Buffer.concat([conn.buffer, rx.update(chunk)]);
      while (conn.buffer.length >= 4) {
        const n = conn.buffer.readUInt32LE(0);
        if (conn.buffer.length < 4 + n) break;
        const data = conn.buffer.subarray(4, 4 + n);
        conn.buffer = conn.buffer.subarray(4 + n);
        chain = chain.then(() => packet(data)).catch((e) => { tg.faults.push(String(e && e.stack || e)); ws.terminate(); });
      }
    });
    return conn;
  }

  const live = new Set();
  const server = http.createServer((req, res) => { res.writeHead(404); res.end(); });
  const wss = new WebSocketServer({ server, path: "/apiws" });
  wss.on("connection", (ws) => {
    const conn = serve(ws, server.address().port);
    live.add(conn);
    ws.on("close", () => live.delete(conn));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = `ws://127.0.0.1:${server.address().port}/apiws`;

  Object.assign(tg, {
    faults: [],
    settings: { address, key: key.pem },
    open: () => tg.connections.filter((c) => !c.closed).length,
    loginUrl() {
      const login = logins.get(newest);
      return login && !login.scanned ? "tg://login?token=" + Buffer.from(login.token).toString("base64url") : null;
    },
    scan() {
      const login = logins.get(newest);
      if (!login || login.scanned) throw new Error("no login address to scan");
      login.scanned = true;
      login.conn.push({ _: "updateShort", update: { _: "updateLoginToken" }, date: Math.floor(Date.now() / 1000) });
    },
    fail(method, error) { knobs.push({ method, error }); },
    drop(method) { knobs.push({ method, drop: true }); },
    dropAfter(method) { knobs.push({ method, dropAfter: true }); },
    delay(method, ms) { knobs.push({ method, delay: ms }); },
    signedIn: () => [...keys.values()].some((k) => k.user != null || [...k.sessions.values()].some((s) => s.user != null)),
    async stop() {
      for (const c of live) c.ws.terminate();
      wss.close();
      await new Promise((resolve) => server.close(resolve));
    },
  });
  return tg;
}

module.exports = { start };
