// The Web Serial port shape esptool-js's Transport expects, over serialport
// on a device path. A pseudo-terminal refuses modem-line changes; those are
// ignored, since the fake chip starts in download mode.
import { SerialPort } from "serialport";

export class NodeSerialPort {
  constructor(path) {
    this.path = path;
    this.port = null;
    this.readable = null;
    this.writable = null;
  }

  getInfo() {
    return {};
  }

  async open({ baudRate }) {
    const port = new SerialPort({ path: this.path, baudRate, autoOpen: false });
    await new Promise((resolve, reject) => port.open((e) => (e ? reject(e) : resolve())));
    this.port = port;
    this.readable = new ReadableStream({
      start(controller) {
        port.on("data", (chunk) => controller.enqueue(new Uint8Array(chunk)));
        port.on("close", () => {
          try {
            controller.close();
          } catch {
            // already closed by a cancel
          }
        });
      },
      cancel() {},
    });
    this.writable = new WritableStream({
      write(chunk) {
        return new Promise((resolve, reject) =>
          port.write(Buffer.from(chunk), (e) => (e ? reject(e) : port.drain(() => resolve()))));
      },
    });
  }

  async setBaudRate(baudRate) {
    await new Promise((resolve) => this.port.update({ baudRate }, () => resolve()));
  }

  async setSignals(signals) {
    const set = {};
    if (signals.dataTerminalReady !== undefined) set.dtr = signals.dataTerminalReady;
    if (signals.requestToSend !== undefined) set.rts = signals.requestToSend;
    await new Promise((resolve) => this.port.set(set, () => resolve()));
  }

  async close() {
    const port = this.port;
    this.port = null;
    this.readable = null;
    this.writable = null;
    if (port && port.isOpen) await new Promise((resolve) => port.close(() => resolve()));
  }
}

// An esptool-js loader on the device path, its terminal and tracing silent.
export async function openLoader(path, baudrate) {
  const { ESPLoader, Transport } = await import("esptool-js");
  const transport = new Transport(new NodeSerialPort(path), false);
  transport.trace = () => {};
  const terminal = { clean() {}, writeLine() {}, write() {} };
  return { transport, loader: new ESPLoader({ transport, baudrate, romBaudrate: 115200, terminal }) };
}
