// Drives the fake chip with esptool-js, an independent implementation of the
// ROM protocol: for each chip, detection and MAC, compressed writes at three
// offsets, the flash's MD5 and a read-back equal to what was written, and the
// image the fake writes at exit. Exit 0 when all hold.
import { createHash, randomBytes } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startFakeChip } from "./fake_chip.mjs";
import { openLoader } from "./serial_port.mjs";

const chips = [
  { arg: "esp32", name: "ESP32", mac: "24:6f:28:ab:cd:ef" },
  { arg: "esp32s2", name: "ESP32-S2", mac: "7c:df:a1:01:02:03" },
  { arg: "esp32s3", name: "ESP32-S3", mac: "34:85:18:aa:bb:cc" },
  { arg: "esp32c3", name: "ESP32-C3", mac: "58:cf:79:10:20:30" },
];
const md5 = (data) => createHash("md5").update(data).digest("hex");
let failures = 0;
const check = (ok, what) => {
  if (!ok) {
    failures++;
    console.error(`FAIL ${what}`);
  }
};

const work = mkdtempSync(join(tmpdir(), "fakechip-"));
try {
  for (const chip of chips) {
    const image = join(work, `${chip.arg}.bin`);
    const fake = await startFakeChip(["--chip", chip.arg, "--mac", chip.mac, "--flash", image, "--flash-mb", "4"]);
    const { transport, loader } = await openLoader(fake.path, 460800);
    try {
      await loader.main("no_reset");
      check(loader.chip.CHIP_NAME === chip.name, `${chip.arg}: detected as ${loader.chip.CHIP_NAME}`);
      check((await loader.chip.readMac(loader)) === chip.mac, `${chip.arg}: MAC`);
      check((await loader.readFlashId()) === 0x1640ef, `${chip.arg}: flash id`);
      // An incompressible block, a compressible one, and one that ends off a sector.
      const writes = [
        { address: 0x1000, data: randomBytes(20000) },
        { address: 0x8000, data: Buffer.alloc(0xc00, 0xaa) },
        { address: 0x290000, data: randomBytes(70001) },
      ];
      await loader.writeFlash({
        fileArray: writes.map((w) => ({ address: w.address, data: new Uint8Array(w.data) })),
        flashMode: "keep", flashFreq: "keep", flashSize: "keep", eraseAll: false, compress: true,
      });
      for (const w of writes) {
        const where = `${chip.arg} at 0x${w.address.toString(16)}`;
        check((await loader.flashMd5sum(w.address, w.data.length)) === md5(w.data), `${where}: MD5`);
        const back = await loader.readFlash(w.address, w.data.length);
        check(Buffer.from(back).equals(w.data), `${where}: read-back`);
      }
      await transport.disconnect();
      await fake.stop();
      const flash = readFileSync(image);
      check(flash.length === 4 * 1024 * 1024, `${chip.arg}: image size`);
      for (const w of writes)
        check(flash.subarray(w.address, w.address + w.data.length).equals(w.data), `${chip.arg}: image at 0x${w.address.toString(16)}`);
      check(flash.subarray(0x6000, 0x8000).every((b) => b === 0xff), `${chip.arg}: untouched flash stays erased`);
      console.log(`ok ${chip.name} ${chip.mac}`);
    } catch (e) {
      failures++;
      console.error(`FAIL ${chip.arg}: ${e.stack || e}`);
      await fake.stop();
    }
  }

  // A line that drops mid-write fails the write, and the image keeps only
  // what arrived before the drop.
  {
    const image = join(work, "dropped.bin");
    const fake = await startFakeChip(["--chip", "esp32", "--flash", image, "--flash-mb", "4", "--drop-after", "20000"]);
    const { transport, loader } = await openLoader(fake.path, 115200);
    let failed = false;
    try {
      await loader.main("no_reset");
      const data = randomBytes(200000);
      await loader.writeFlash({
        fileArray: [{ address: 0x10000, data: new Uint8Array(data) }],
        flashMode: "keep", flashFreq: "keep", flashSize: "keep", eraseAll: false, compress: true,
      });
    } catch {
      failed = true;
    }
    await transport.disconnect().catch(() => {});
    await fake.stop();
    check(failed, "a dropped line fails the write");
    const flash = readFileSync(image);
    check(flash.subarray(0x10000 + 20000).every((b) => b === 0xff), "nothing past the drop is written");
    if (failed) console.log("ok a dropped line fails the write");
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
