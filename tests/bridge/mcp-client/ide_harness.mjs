// The real KivoIDE on a private Xvfb display, with a private home whose
// configuration has the AI connection on, and the official MCP client
// talking to it through the real kivo-mcp. Shared by the end-to-end tests.
//
// Environment: KIVO_IDE_BINARY, KIVO_MCP_BINARY, KIVO_COMPILER_BINARY,
// KIVO_VM_BINARY, KIVO_EXAMPLES.
import assert from 'node:assert/strict';
import { before, after } from 'node:test';
import { spawn, spawnSync } from 'node:child_process';
import {
    mkdtempSync, mkdirSync, rmSync, readFileSync, writeFileSync, existsSync, cpSync, readdirSync, chmodSync,
    readlinkSync, realpathSync, statSync, openSync, closeSync, symlinkSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));

export const NOT_OPEN =
    'KIVO IDE is not open (or its AI connection is turned off). Ask the user to open KIVO IDE and try again.';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Ends the test file with CTest's skip code when the display server or the
// client library is missing.
export function skipUnlessReady() {
    const which = spawnSync('sh', ['-c', 'command -v Xvfb'], { encoding: 'utf8' });
    if (which.status !== 0) {
        console.log('SKIP: Xvfb is not installed');
        process.exit(77);
    }
    if (!existsSync(join(here, 'node_modules', '@modelcontextprotocol', 'sdk'))) {
        console.error(`The MCP SDK is not installed in ${here}/node_modules: run scripts/install-deps.`);
        process.exit(1);
    }
    for (const name of ['KIVO_IDE_BINARY', 'KIVO_MCP_BINARY', 'KIVO_COMPILER_BINARY', 'KIVO_VM_BINARY', 'KIVO_EXAMPLES'])
        assert.ok(process.env[name] && existsSync(process.env[name]), `${name} must name an existing path`);
}

export async function waitFor(what, check, timeoutMs = 20000, stepMs = 100) {
    const end = Date.now() + timeoutMs;
    for (;;) {
        const value = await check();
        if (value) return value;
        if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
        await sleep(stepMs);
    }
}

function startXvfb(dir) {
    const displayFile = join(dir, 'display');
    const fd = openSync(displayFile, 'w');
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp', '-noreset'], {
        stdio: ['ignore', 'ignore', 'ignore', fd],
    });
    closeSync(fd);
    return { xvfb, displayFile };
}

// A small project in the layout the IDE writes. files maps a path to its
// text, to {symlink: target} for a link that the project lists, or to
// {onDiskOnly: text} for a file on disk that the project does not list.
export function writeProject(folder, name, files, mainFile = 'main.kvo') {
    mkdirSync(folder, { recursive: true });
    const nodes = ['Code', 'Images', 'Sprites', 'Maps', 'Music', 'Scenes'].map((r, id) => ({
        id, name: r, filename: '', filepathrelative: r, filesize: 0, nodetype: 0, metadata: {}, children: [],
    }));
    let nextId = nodes.length;
    let mainId = -1;
    for (const [path, content] of Object.entries(files)) {
        const full = join(folder, path);
        mkdirSync(dirname(full), { recursive: true });
        if (typeof content === 'string') writeFileSync(full, content);
        else if (content.symlink) symlinkSync(content.symlink, full);
        else {
            writeFileSync(full, content.onDiskOnly);
            continue;
        }
        const base = path.split('/').pop();
        const node = {
            id: nextId++, name: base, filename: base, filepathrelative: path.replaceAll('/', '\\'), filesize: 0,
            nodetype: 1, metadata: {},
        };
        const folderNode = nodes.find((n) => path.startsWith(n.name + '/'));
        if (folderNode) folderNode.children.push(node);
        else nodes.push(node);
        if (path === mainFile) mainId = node.id;
    }
    const project = {
        projectname: name, description: 'A fixture of the AI link tests.', mainfilename: mainFile.replaceAll('/', '\\'),
        mainfileid: mainId, active_esp32_profile_id: '', active_esp32_chip: 'ESP32', target_id: 'windows',
        line_numbers: true, nodes,
    };
    writeFileSync(join(folder, `${name}.kpr`), JSON.stringify(project));
    return join(folder, `${name}.kpr`);
}

// Every file below the folder with its bytes and modification time.
export function snapshot(folder) {
    const out = {};
    const walk = (d) => {
        for (const e of readdirSync(d, { withFileTypes: true })) {
            const p = join(d, e.name);
            if (e.isDirectory()) walk(p);
            else if (e.isSymbolicLink()) out[p] = `link ${readlinkSync(p)}`;
            else out[p] = `${statSync(p).mtimeMs} ${readFileSync(p).toString('base64')}`;
        }
    };
    walk(folder);
    return out;
}

export class IdeSession {
    constructor() {
        this.dir = realpathSync(mkdtempSync(join(tmpdir(), 'kivo-ide-e2e-')));
        this.projects = join(this.dir, 'Documents', 'KivoProjects');
        mkdirSync(this.projects, { recursive: true });
        // More of the settings' Paths, set before start.
        this.paths = {};
    }

    // KIVO IDE's own data folder (hardware profiles, ide_config.xml).
    get dataFolder() { return join(this.dir, 'data', 'KivoIDE'); }

    // A copy of an example in the projects folder.
    copyExample(name) {
        const to = join(this.projects, name);
        cpSync(join(process.env.KIVO_EXAMPLES, name), to, { recursive: true });
        rmSync(join(to, 'Build'), { recursive: true, force: true });
        return to;
    }

    async start(projectFile, extraEnv = {}) {
        const { xvfb, displayFile } = startXvfb(this.dir);
        this.xvfb = xvfb;
        const display = await waitFor('Xvfb', () => {
            const text = existsSync(displayFile) ? readFileSync(displayFile, 'utf8').trim() : '';
            return text ? `:${text}` : null;
        }, 10000, 50);
        const data = join(this.dir, 'data');
        const run = join(this.dir, 'run');
        mkdirSync(join(data, 'KivoIDE'), { recursive: true });
        mkdirSync(run, { recursive: true });
        chmodSync(run, 0o700);
        writeFileSync(join(data, 'KivoIDE', 'ide_config.xml'),
            '<?xml version="1.0" encoding="UTF-8"?>\n<CONFIG><Settings>' +
            `<Paths><PathCompiler Value="${process.env.KIVO_COMPILER_BINARY}"/>` +
            `<PathVM Value="${process.env.KIVO_VM_BINARY}"/>` +
            Object.entries(this.paths).map(([k, v]) => `<${k} Value="${v}"/>`).join('') + '</Paths>' +
            '<Claude><Enabled Value="True"/></Claude><General><CheckForUpdates Value="False"/></General>' +
            '</Settings></CONFIG>\n');
        this.pipe = join(run, 'ide.sock');
        this.env = {
            PATH: process.env.PATH,
            HOME: this.dir,
            XDG_DATA_HOME: data,
            XDG_CONFIG_HOME: join(this.dir, 'config'),
            XDG_CACHE_HOME: join(this.dir, 'cache'),
            XDG_RUNTIME_DIR: run,
            KIVO_MCP_PIPE: this.pipe,
            DISPLAY: display,
            LANG: 'C.UTF-8',
            // No sound card here: the VM's mixer runs silent, with no ALSA noise.
            SDL_AUDIODRIVER: 'dummy',
            KIVO_UPDATE_URL: join(this.dir, 'no-version.json'),
            // The programs end on signals: a sanitizer build's leak report
            // would land in their error output, which the tools show.
            ASAN_OPTIONS: [process.env.ASAN_OPTIONS, 'detect_leaks=0'].filter(Boolean).join(':'),
            ...(process.env.UBSAN_OPTIONS ? { UBSAN_OPTIONS: process.env.UBSAN_OPTIONS } : {}),
        };
        Object.assign(this.env, extraEnv);
        this.display = display;
        this.ideLog = [];
        this.ide = spawn(process.env.KIVO_IDE_BINARY, [projectFile], { env: this.env, stdio: ['ignore', 'pipe', 'pipe'] });
        for (const s of [this.ide.stdout, this.ide.stderr]) s.on('data', (d) => this.ideLog.push(d.toString()));

        const { Client } = await import('@modelcontextprotocol/sdk/client/index.js');
        const { StdioClientTransport } = await import('@modelcontextprotocol/sdk/client/stdio.js');
        this.bridgeLog = join(this.dir, 'kivo-mcp.log');
        this.transport = new StdioClientTransport({
            command: process.env.KIVO_MCP_BINARY, args: [], env: { ...this.env, KIVO_MCP_LOG: this.bridgeLog },
            stderr: 'pipe',
        });
        this.client = new Client({ name: 'claude-code-e2e', version: '1.0' });
        await this.client.connect(this.transport);
        // Until the IDE's main window answers with the project open.
        await waitFor('KivoIDE to answer', async () => {
            if (this.ide.exitCode !== null) throw new Error(`KivoIDE ended:\n${this.ideLog.join('')}`);
            const r = await this.call('project_info');
            return r.text !== NOT_OPEN && !r.isError ? r : null;
        }, 60000, 200);
    }

    // A tool call: its whole result, its first text and its error flag.
    async call(name, args = {}, timeout = 60000) {
        const result = await this.client.callTool({ name, arguments: args }, undefined, { timeout });
        return { result, text: result.content?.[0]?.text ?? '', isError: result.isError === true };
    }

    // The KivoVM processes that the IDE started.
    vmProcesses() {
        const vm = realpathSync(process.env.KIVO_VM_BINARY);
        const out = [];
        for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
            try {
                if (readlinkSync(`/proc/${pid}/exe`) !== vm) continue;
                const s = procStat(pid);
                if (s && s.state !== 'Z' && descends(pid, this.ide.pid)) out.push({ pid: Number(pid), ...s });
            } catch { /* gone */ }
        }
        return out;
    }

    async stop() {
        try { await this.client?.close(); } catch { /* closed */ }
        if (this.ide && this.ide.exitCode === null) {
            this.ide.kill('SIGTERM');
            await waitFor('KivoIDE to end', () => this.ide.exitCode !== null || this.ide.signalCode !== null, 10000)
                .catch(() => this.ide.kill('SIGKILL'));
        }
        this.xvfb?.kill('SIGTERM');
        rmSync(this.dir, { recursive: true, force: true });
    }
}

// State, process group and CPU ticks of a process from /proc/PID/stat.
export function procStat(pid) {
    let text;
    try { text = readFileSync(`/proc/${pid}/stat`, 'utf8'); } catch { return null; }
    const f = text.slice(text.lastIndexOf(')') + 2).split(' ');
    return { state: f[0], ppid: Number(f[1]), pgrp: Number(f[2]), cpu: Number(f[11]) + Number(f[12]) };
}

function descends(pid, ancestor) {
    for (let p = Number(pid), n = 0; p > 1 && n < 50; ++n) {
        if (p === ancestor) return true;
        p = procStat(p)?.ppid ?? 0;
    }
    return false;
}

// Processes (not zombies) in a process group.
export function groupMembers(pgrp) {
    return readdirSync('/proc').filter((p) => /^\d+$/.test(p)).filter((p) => {
        const s = procStat(p);
        return s && s.pgrp === pgrp && s.state !== 'Z';
    });
}

// An 8-bit RGB or RGBA PNG decoded to its size and a pixel reader.
export function decodePng(base64) {
    const png = Buffer.from(base64, 'base64');
    assert.equal(png.subarray(0, 8).toString('hex'), '89504e470d0a1a0a', 'PNG signature');
    let width = 0, height = 0, channels = 0;
    const idat = [];
    for (let at = 8; at < png.length;) {
        const length = png.readUInt32BE(at);
        const type = png.toString('ascii', at + 4, at + 8);
        const body = png.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            assert.equal(body[8], 8, 'bit depth');
            channels = { 2: 3, 6: 4 }[body[9]];
            assert.ok(channels, `colour type ${body[9]}`);
            assert.equal(body[12], 0, 'interlace');
        } else if (type === 'IDAT') {
            idat.push(body);
        }
        at += 12 + length;
    }
    const raw = inflateSync(Buffer.concat(idat));
    const stride = width * channels;
    const pixels = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; ++x) {
            const a = x >= channels ? pixels[y * stride + x - channels] : 0;
            const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
            const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
            let v = line[x];
            if (filter === 1) v += a;
            else if (filter === 2) v += b;
            else if (filter === 3) v += (a + b) >> 1;
            else if (filter === 4) {
                const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
                v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            pixels[y * stride + x] = v & 0xff;
        }
    }
    return {
        width, height, channels,
        rgb(x, y) {
            const i = (y * width + x) * channels;
            return (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
        },
    };
}

// The image items of a tool result, decoded.
export function images(result) {
    return result.content.filter((c) => c.type === 'image').map((c) => {
        assert.equal(c.mimeType, 'image/png');
        return decodePng(c.data);
    });
}

export const centre = (img) => img.rgb(img.width >> 1, img.height >> 1);

// The whole screen as an 8-bit RGB PNG, written to the file and decoded.
export function screenshot(env, file) {
    mkdirSync(dirname(file), { recursive: true });
    const r = spawnSync('import', ['-window', 'root', '-depth', '8', `PNG24:${file}`], { env });
    assert.equal(r.status, 0, `import: ${r.stderr}`);
    return decodePng(readFileSync(file).toString('base64'));
}

// The bounding box of the pixels of a rectangle that pass the test, or null.
export function boxOf(img, test, x0, y0, x1, y1) {
    let box = null;
    for (let y = y0; y < y1; ++y)
        for (let x = x0; x < x1; ++x) {
            if (!test(img.rgb(x, y))) continue;
            box ??= { left: x, top: y, right: x, bottom: y };
            box.left = Math.min(box.left, x);
            box.right = Math.max(box.right, x);
            box.top = Math.min(box.top, y);
            box.bottom = Math.max(box.bottom, y);
        }
    return box;
}

// A session on a copy of an example, started before the file's tests and
// stopped after them; project is the copy's folder once started.
export function exampleSession(name, prepare = async () => ({})) {
    const session = { ide: new IdeSession(), project: '' };
    before(async () => {
        session.project = session.ide.copyExample(name);
        const extraEnv = await prepare(session);
        await session.ide.start(join(session.project, `${name}.kpr`), extraEnv);
    });
    after(async () => {
        if (process.env.KIVO_E2E_LOG) console.log(session.ide.ideLog.join(''));
        await session.ide.stop();
    });
    return session;
}
