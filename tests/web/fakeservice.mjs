// A stand-in for tilecrafter-matchd that a test drives by hand: the WebSocket handshake and
// framing on Node's own http upgrade (no package), the service's and the match's packets
// built byte by byte, and every connection handed to the test, which decides what the
// "service" says, when, and what it does wrong.
import { createHash, randomBytes } from "node:crypto";
import { createServer } from "node:http";

// The packet layout: [type][protocol version][payload], counts big-endian.
const kVersion = 1;
export const T = {
  invite: 1, accept: 2, ready: 3, snapshot: 4, rounds: 5, allCleared: 6, leave: 7, ping: 9,
  hello: 20, waiting: 21, roomCode: 22, paired: 23, verdict: 24, refused: 25,
};
export const Role = { inviter: 1, invited: 2 };
export const Outcome = { won: 1, lost: 2, noResult: 3 };

const bytes = (...b) => Buffer.from(b);
export const packet = {
  waiting: () => bytes(T.waiting, kVersion),
  roomCode: (code) => Buffer.concat([bytes(T.roomCode, kVersion), Buffer.from(code)]),
  paired: (role) => bytes(T.paired, kVersion, role),
  verdict: (outcome) => bytes(T.verdict, kVersion, outcome),
  ready: () => bytes(T.ready, kVersion),
  rounds: (n) => bytes(T.rounds, kVersion, n),
  allCleared: () => bytes(T.allCleared, kVersion),
  ping: () => bytes(T.ping, kVersion),
  card(type, { name, country, wins = 0, losses = 0 }) {
    const counts = Buffer.alloc(8);
    counts.writeInt32BE(wins, 0);
    counts.writeInt32BE(losses, 4);
    return Buffer.concat([bytes(type, kVersion, Buffer.byteLength(name)), Buffer.from(name),
                          bytes(country.length), Buffer.from(country), counts]);
  },
};

// The player's card of an Invite or Accept packet.
export function readCard(p) {
  const nameLength = p[2];
  const name = p.subarray(3, 3 + nameLength).toString();
  const at = 3 + nameLength;
  const country = p.subarray(at + 1, at + 1 + p[at]).toString();
  const counts = at + 1 + p[at];
  return { name, country, wins: p.readInt32BE(counts), losses: p.readInt32BE(counts + 4) };
}

// One client's connection: what it sent, in order, and the service's side of it.
class Connection {
  constructor(socket) {
    this.socket = socket;
    this.packets = [];  // binary messages from the client
    this.closed = new Promise((resolve) => socket.on("close", resolve));
    this.open = true;
    socket.on("close", () => {
      this.open = false;
      clearInterval(this.pings);
    });
    socket.on("error", () => {});  // the page may drop the socket at any moment
    let pending = Buffer.alloc(0);
    socket.on("data", (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      for (;;) {
        const frame = takeFrame(pending);
        if (!frame) break;
        pending = pending.subarray(frame.size);
        this.#heard(frame);
      }
    });
  }

  #heard({ opcode, payload }) {
    if (opcode === 0x2) this.packets.push(payload);
    if (opcode === 0x8 && this.open) {  // the client's close: answered, then the end
      this.frame(0x8, payload.subarray(0, 2));
      this.socket.end();
    }
    if (opcode === 0x9) this.frame(0xA, payload);
  }

  // A frame as a server sends it (never masked).
  frame(opcode, payload = Buffer.alloc(0)) {
    if (!this.open) return;
    const n = payload.length;
    let head;
    if (n < 126) {
      head = bytes(0x80 | opcode, n);
    } else if (n < 65536) {
      head = bytes(0x80 | opcode, 126, n >> 8, n & 0xff);
    } else {
      head = Buffer.alloc(10);
      head[0] = 0x80 | opcode;
      head[1] = 127;
      head.writeBigUInt64BE(BigInt(n), 2);
    }
    this.socket.write(Buffer.concat([head, payload]));
  }
  send(p) { this.frame(0x2, p); }
  sendText(text) { this.frame(0x1, Buffer.from(text)); }
  // Bytes as they are, framed or not.
  sendRaw(raw) { if (this.open) this.socket.write(raw); }
  close(code = 1000) {
    const body = Buffer.alloc(2);
    body.writeUInt16BE(code);
    this.frame(0x8, body);
    this.socket.end();
  }
  // Gone without a word, as a killed process or a lost network.
  drop() { this.socket.destroy(); }

  // Pings every quarter second, as the service and the opponent both do: the client's
  // silence limits never run out while the test takes its time.
  keepAlive() {
    this.pings = setInterval(() => this.send(packet.ping()), 250);
  }

  // The first packet from the client (from the start of the connection) that `test` takes.
  async waitFor(test, timeoutMs = 60000, what = "a packet") {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const hit = this.packets.find(test);
      if (hit) return hit;
      if (!this.open) throw new Error(`the client went before it sent ${what}`);
      if (Date.now() > deadline) throw new Error(`the client sent no ${what} in ${timeoutMs} ms`);
      await new Promise((r) => setTimeout(r, 20));
    }
  }
  waitForType(type, timeoutMs) {
    return this.waitFor((p) => p[0] === type, timeoutMs, `packet of type ${type}`);
  }
  waitForRounds(n, timeoutMs) {
    return this.waitFor((p) => p[0] === T.rounds && p[2] === n, timeoutMs, `round ${n}`);
  }
}

// One complete frame at the start of `buffer` (the client's frames are masked), or null.
function takeFrame(buffer) {
  if (buffer.length < 2) return null;
  const opcode = buffer[0] & 0x0f;
  let length = buffer[1] & 0x7f;
  let at = 2;
  if (length === 126) {
    if (buffer.length < 4) return null;
    length = buffer.readUInt16BE(2);
    at = 4;
  } else if (length === 127) {
    if (buffer.length < 10) return null;
    length = Number(buffer.readBigUInt64BE(2));
    at = 10;
  }
  const masked = (buffer[1] & 0x80) !== 0;
  const mask = masked ? buffer.subarray(at, at + 4) : null;
  if (masked) at += 4;
  if (buffer.length < at + length) return null;
  const payload = Buffer.from(buffer.subarray(at, at + length));
  if (mask) for (let i = 0; i < payload.length; ++i) payload[i] ^= mask[i % 4];
  return { opcode, payload, size: at + length };
}

// A fake service on a loopback port the system picks; `accepted()` hands over the next
// client that connected, once its handshake is done.
export async function startFakeService() {
  const waiting = [];
  const takers = [];
  const all = [];
  const server = createServer((req, res) => res.writeHead(426).end());
  server.on("upgrade", (req, socket) => {
    const key = req.headers["sec-websocket-key"];
    const accept = createHash("sha1").update(`${key}258EAFA5-E914-47DA-95CA-C5AB0DC85B11`)
      .digest("base64");
    socket.write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n" +
                 `Connection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
    const conn = new Connection(socket);
    all.push(conn);
    if (takers.length) takers.shift()(conn);
    else waiting.push(conn);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    port: server.address().port,
    accepted(timeoutMs = 60000) {
      if (waiting.length) return Promise.resolve(waiting.shift());
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error("no client connected")), timeoutMs);
        takers.push((conn) => {
          clearTimeout(timer);
          resolve(conn);
        });
      });
    },
    stop() {
      for (const conn of all) conn.drop();
      server.close();
    },
  };
}

export const garbage = (n) => randomBytes(n);
