// Starts fake_esp32.py and hands back its pseudo-terminal; stop() ends it and
// waits until it has written its flash image.
import { spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

export function startFakeChip(args) {
  const child = spawn("python3", [join(here, "fake_esp32.py"), ...args], { stdio: ["pipe", "pipe", "inherit"] });
  const exited = new Promise((resolve) => child.on("exit", (code) => resolve(code)));
  return new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const nl = out.indexOf("\n");
      if (nl >= 0) {
        resolve({
          path: out.slice(0, nl),
          stop: async () => {
            child.kill("SIGTERM");
            return exited;
          },
        });
      }
    });
    exited.then((code) => reject(new Error(`the fake chip ended before it was ready (exit ${code})`)));
  });
}
