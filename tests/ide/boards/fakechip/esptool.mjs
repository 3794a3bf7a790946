// The test esptool: the command lines KIVO IDE issues, carried out by
// esptool-js over the serial ROM protocol, against a fake chip.
//
// It accepts exactly the five command lines of the board tools (read_mac,
// flash_id, read-flash of the board head, write-flash of the firmware and of
// the program's files) and prints what esptool 5 prints for them that the chip
// reader and the progress log read; anything else exits 2 with its arguments
// on stderr. Every call is appended to "calls" in FAKE_CALLS_DIR.
//
// A --port that is a pseudo-terminal is taken to be a fake chip already
// running (fake_esp32.py). Any other port gets a fake chip of its own for this
// run, set by environment: FAKE_FLASH (its flash image, erased when missing;
// the fake writes it back when the run ends), FAKE_FLASH_MB (size, default 4),
// FAKE_MAC, FAKE_DROP_AFTER (the line drops after that many bytes of flash
// data), FAKE_SILENT (seconds before the first flash data is answered).
import { appendFileSync, realpathSync, writeFileSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { createHash } from "node:crypto";

const args = process.argv.slice(2);
const callsDir = process.env.FAKE_CALLS_DIR || ".";
appendFileSync(join(callsDir, "calls"), args.join(" ") + "\n");

function refuse() {
  process.stderr.write(`fake esptool: unexpected arguments: ${JSON.stringify(args)}\n`);
  process.exit(2);
}

const BAUDS = ["9600", "19200", "38400", "57600", "115200", "230400", "460800", "921600"];
const CHIPS = { esp32: "ESP32", esp32s2: "ESP32-S2", esp32s3: "ESP32-S3", esp32c3: "ESP32-C3" };

// The command line, checked before anything talks to a board.
if (args.length < 5 || args[0] !== "--chip" || args[2] !== "--port") refuse();
const [chipKey, port] = [args[1], args[3]];
const rest = args.slice(4);
let op;
let baud = 115200;
if (rest.length === 1 && (rest[0] === "read_mac" || rest[0] === "flash_id")) {
  op = { kind: rest[0] };
} else {
  const head = ["--baud", null, "--before", "default-reset", "--after", "hard-reset"];
  if (rest.length < 7 || head.some((h, i) => h !== null && h !== rest[i]) || !BAUDS.includes(rest[1])) refuse();
  baud = Number(rest[1]);
  const o = rest.slice(6);
  if (o.length === 4 && o[0] === "read-flash" && o[1] === "0x0" && o[2] === "0x9000") {
    op = { kind: "read-flash", file: o[3] };
  } else {
    const pairs = o.slice(8);
    if (o[0] !== "write-flash" || o[1] !== "-z" || o[2] !== "--flash-mode" || !["dio", "dout", "qio", "qout"].includes(o[3]) ||
        o[4] !== "--flash-freq" || !["40m", "80m"].includes(o[5]) || o[6] !== "--flash-size" || o[7] !== "detect" ||
        ![4, 6].includes(pairs.length) || pairs.some((p, i) => i % 2 === 0 && !/^0x[0-9a-fA-F]+$/.test(p))) refuse();
    const files = [];
    for (let i = 0; i < pairs.length; i += 2) files.push({ address: parseInt(pairs[i], 16), path: pairs[i + 1] });
    op = { kind: "write-flash", files };
  }
}

function fatal(message) {
  process.stderr.write(`A fatal error occurred: ${message}\n`);
  return 2;
}

const hex2 = (n) => n.toString(16).padStart(2, "0");
const pad = (label) => label.padEnd(20);

async function run() {
  const { openLoader } = await import("./serial_port.mjs");
  const { startFakeChip } = await import("./fake_chip.mjs");

  let devicePath = port;
  let fake = null;
  let isPty = false;
  try {
    isPty = realpathSync(port).startsWith("/dev/pts/");
  } catch {
    return fatal(`Could not open ${port}, the port is busy or doesn't exist.`);
  }
  if (!isPty) {
    if (!(chipKey in CHIPS)) return fatal(`the fake chip has no ${chipKey}`);
    const mb = Number(process.env.FAKE_FLASH_MB || "4");
    const jedec = 0xef | (0x40 << 8) | ((20 + Math.log2(mb)) << 16);  // manufacturer, type, capacity
    const fakeArgs = ["--chip", chipKey, "--flash", process.env.FAKE_FLASH || join(callsDir, "flash.bin"),
      "--flash-mb", String(mb), "--jedec", String(jedec), "--mac", process.env.FAKE_MAC || "24:6f:28:ab:cd:ef"];
    if (process.env.FAKE_DROP_AFTER) fakeArgs.push("--drop-after", process.env.FAKE_DROP_AFTER);
    if (process.env.FAKE_SILENT) fakeArgs.push("--silent", process.env.FAKE_SILENT);
    fake = await startFakeChip(fakeArgs);
    devicePath = fake.path;
  }

  const { transport, loader } = await openLoader(devicePath, baud);
  try {
    await loader.main("no_reset");
    const name = loader.chip.CHIP_NAME;
    if (name.toLowerCase().replace(/-/g, "") !== chipKey) {
      return fatal(`This chip is ${name}, not ${CHIPS[chipKey] || chipKey}. Wrong --chip argument?`);
    }
    console.log(`esptool v5.0.0\nConnected to ${name} on ${port}:`);
    const mac = await loader.chip.readMac(loader);
    if (op.kind === "read_mac") {
      console.log(`${pad("MAC:")}${mac}`);
    } else if (op.kind === "flash_id") {
      // esptool-js gives "(revision 3)" for an ESP32 (its minor number is in
      // eFuse word 5) and "(revision v0.2)" for the others.
      const full = await loader.chip.getChipDescription(loader);
      const m = /\s*\(revision v?(\d+)(?:\.(\d+))?\)$/.exec(full);
      const description = m ? full.slice(0, m.index) : full;
      const major = m ? m[1] : "0";
      const minor = m && m[2] !== undefined ? m[2] : name === "ESP32" ? ((await loader.chip.readEfuse(loader, 5)) >> 24) & 3 : 0;
      console.log(`${pad("Chip type:")}${description} (revision v${major}.${minor})`);
      console.log(`${pad("Features:")}${(await loader.chip.getChipFeatures(loader)).map((f) => f.trim()).join(", ")}`);
      console.log(`${pad("Crystal frequency:")}${await loader.chip.getCrystalFreq(loader)}MHz`);
      console.log(`${pad("MAC:")}${mac}`);
      const id = await loader.readFlashId();
      const capacity = (id >> 16) & 0xff;
      console.log("Flash Memory Information:");
      console.log(`Manufacturer: ${hex2(id & 0xff)}\nDevice: ${hex2((id >> 8) & 0xff)}${hex2(capacity)}`);
      console.log(`Detected flash size: ${2 ** (capacity - 20)}MB`);
    } else if (op.kind === "read-flash") {
      const started = Date.now();
      const data = await loader.readFlash(0, 0x9000);
      writeFileSync(op.file, data);
      console.log(`Read ${data.length} bytes at 0x00000000 in ${((Date.now() - started) / 1000).toFixed(1)} seconds.`);
    } else {
      const files = op.files.map((f) => ({ address: f.address, data: new Uint8Array(readFileSync(f.path)) }));
      await loader.writeFlash({
        fileArray: files, flashMode: "keep", flashFreq: "keep", flashSize: "keep", eraseAll: false, compress: true,
        calculateMD5Hash: (image) => createHash("md5").update(image).digest("hex"),
        reportProgress: (i, sent, total) => {
          const at = files[i].address + Math.floor((files[i].data.length * sent) / Math.max(1, total));
          const percent = Math.floor((sent * 100) / Math.max(1, total));
          process.stdout.write(`Writing at 0x${at.toString(16).padStart(8, "0")}... (${percent} %)\r`);
          if (sent === total && sent > 0) {
            process.stdout.write(`\nWrote ${files[i].data.length} bytes at 0x${files[i].address.toString(16).padStart(8, "0")}.\n`);
          }
        },
      });
      console.log("Hash of data verified.");
    }
    return 0;
  } catch (e) {
    return fatal(e && e.message ? e.message : String(e));
  } finally {
    await transport.disconnect().catch(() => {});
    if (fake) await fake.stop();
  }
}

process.exit(await run());
