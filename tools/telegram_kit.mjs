// The personal Telegram panel's library, bundled at build time into one classic script
// (client/kits68/telegram.js) that publishes `irtaTelegramKit`: the client library with its
// WebAssembly inside, an in-memory login store, the transport and the QR drawer.
import { TelegramClient, MemoryStorage, WebCryptoProvider, WebSocketTransport } from "@mtcute/web";
import { addPublicKey, randomLong } from "@mtcute/core/utils.js";
import { connectWs } from "@fuman/net";
import QRCode from "qrcode";
import Long from "long";
import wasm from "@mtcute/wasm/mtcute.wasm";

let compiled = null;
// A crypto provider ready to use; `serverKey` (PEM) is trusted besides Telegram's own keys.
async function cryptoProvider(serverKey) {
  compiled ||= WebAssembly.compile(wasm);
  const provider = new WebCryptoProvider({ wasmInput: await compiled });
  await provider.initialize();
  if (serverKey) addPublicKey(provider, serverKey);
  return provider;
}

// Telegram's own web endpoints, or one other address for every data centre.
class OneAddress extends WebSocketTransport {
  constructor(url) {
    super();
    this.url = url;
  }
  connect() {
    return connectWs({ url: this.url, implementation: WebSocket, protocols: "binary" });
  }
}
const transport = (url) => (url ? new OneAddress(url) : new WebSocketTransport());

function drawQr(canvas, text, size, margin) {
  return QRCode.toCanvas(canvas, text, { width: size, margin, errorCorrectionLevel: "M" });
}

export { TelegramClient, MemoryStorage, Long, cryptoProvider, transport, randomLong, drawQr };
