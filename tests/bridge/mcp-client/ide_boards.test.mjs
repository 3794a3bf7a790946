// An AI client gets the program of a project onto a board through the real
// KivoIDE: the official MCP client, the real kivo-mcp and KivoIDE on a private
// Xvfb display, on a copy of the hopper example. The board is the fake chip
// (the ROM loader on a pseudo-terminal) behind the test esptool, listed as
// ttyUSB9 of a folder that stands in for /dev; the user answers the consent
// dialog with the mouse. Run by CTest.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync, readFileSync, symlinkSync, existsSync } from 'node:fs';
import { randomFillSync } from 'node:crypto';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { exampleSession, skipUnlessReady, waitFor, sleep, screenshot } from './ide_harness.mjs';

skipUnlessReady();
for (const name of ['KIVO_GEN_ESP32PART', 'KIVO_MKLITTLEFS', 'KIVO_FAKECHIP'])
    if (!process.env[name] || !existsSync(process.env[name])) {
        console.log(`SKIP: ${name} is not set (the board image tools are not built)`);
        process.exit(77);
    }
if (!existsSync(join(process.env.KIVO_FAKECHIP, 'node_modules'))) {
    console.error('The test esptool is not installed: run scripts/install-deps.');
    process.exit(1);
}

const bootloader = Buffer.concat([Buffer.from([0xe9, 0x03, 0x02, 0x2f]), randomFillSync(Buffer.alloc(20000))]);
const firmware = randomFillSync(Buffer.alloc(300000));
const children = [];

// A pseudo-terminal of a child's own; its first line is the terminal's path.
async function ptyChild(args) {
    const child = spawn('python3', args, { stdio: ['pipe', 'pipe', 'inherit'] });
    children.push(child);
    const line = await new Promise((resolve, reject) => {
        createInterface({ input: child.stdout }).once('line', resolve);
        child.once('exit', (code) => reject(new Error(`${args[0]} ended (${code})`)));
    });
    return { child, path: line.trim() };
}

let chip, flashFile, tools, devFolder;
const session = exampleSession('hopper', async (s) => {
    const dir = s.ide.dir;
    tools = join(dir, 'boardtools');
    mkdirSync(tools);
    symlinkSync(join(process.env.KIVO_FAKECHIP, 'esptool'), join(tools, 'esptool'));
    symlinkSync(process.env.KIVO_GEN_ESP32PART, join(tools, 'gen_esp32part'));
    symlinkSync(process.env.KIVO_MKLITTLEFS, join(tools, 'mklittlefs'));
    const vm = join(dir, 'vm', 'ESP32');
    mkdirSync(join(vm, 'boot'), { recursive: true });
    mkdirSync(join(vm, 'firmware'));
    writeFileSync(join(vm, 'partitions_template.csv'),
        'nvs, data, nvs, 0x9000, 0x5000,\notadata, data, ota, 0xe000, 0x2000,\n' +
        'app0, app, factory, 0x10000, 0x280000,\nstorage, data, littlefs, 0x290000, {LITTLEFS_SIZE},\n');
    writeFileSync(join(vm, 'boot', 'bootloader_dio_40m.bin'), bootloader);
    writeFileSync(join(vm, 'firmware', 'firmware.bin'), firmware);
    s.ide.paths = { PathBoardTools: tools, PathESP32VM: join(dir, 'vm') };

    // An erased 4 MB board, and a second line where a running program prints.
    flashFile = join(dir, 'flash.bin');
    chip = await ptyChild([join(process.env.KIVO_FAKECHIP, 'fake_esp32.py'), '--chip', 'esp32', '--flash-mb', '4',
        '--flash', flashFile]);
    const printer = await ptyChild(['-c', [
        'import os, pty, sys, time, tty',
        'm, s = pty.openpty()', 'tty.setraw(s)', 'print(os.ttyname(s), flush=True)',
        'n = 0',
        'while True:',
        '    n += 1',
        '    os.write(m, b"tick %d\\r\\n" % n)',
        '    time.sleep(0.05)',
    ].join('\n')]);
    devFolder = join(dir, 'dev');
    mkdirSync(devFolder);
    symlinkSync(chip.path, join(devFolder, 'ttyUSB9'));
    symlinkSync(printer.path, join(devFolder, 'ttyACM4'));
    return { KIVO_SERIAL_DEV_DIR: devFolder };
});
const ide = session.ide;

after(() => {
    for (const c of children) if (c.exitCode === null) c.kill('SIGKILL');
});

// The consent dialog on the screen, and a click at a point of it (from its
// bottom left corner: the accept button is the first of the row).
function dialogWindow() {
    const out = spawnSync('xdotool', ['search', '--onlyvisible', '--name', ' asks to (send the program to|write the firmware of) a board'],
        { env: ide.env, encoding: 'utf8' }).stdout.trim();
    return out ? out.split('\n')[0] : null;
}
function clickInDialog(id, button) {
    const g = Object.fromEntries(spawnSync('xdotool', ['getwindowgeometry', '--shell', id], { env: ide.env, encoding: 'utf8' })
        .stdout.trim().split('\n').map((l) => l.split('=')));
    // Buttons of 32 pixels above the count-down line, 22 pixels in.
    const x = Number(g.X) + (button === 'accept' ? 22 + 60 : 22 + 170 + 12 + 40);
    const y = Number(g.Y) + Number(g.HEIGHT) - 18 - 16 - 14 - 16;
    spawnSync('xdotool', ['mousemove', String(x), String(y), 'click', '1'], { env: ide.env });
}
async function answerDialog(pending, button, shot) {
    let early = null;
    pending.then((r) => { early = r; });
    const id = await waitFor('the consent dialog', () => {
        if (early) throw new Error(`answered without asking: ${early.text}`);
        return dialogWindow();
    }, 20000).catch((e) => {
        const names = spawnSync('sh', ['-c', 'for w in $(xdotool search --name .); do echo "$w $(xdotool getwindowname $w)"; done'],
            { env: ide.env, encoding: 'utf8' }).stdout;
        screenshot(ide.env, join(process.env.KIVO_SCREENSHOT_DIR, 'ai-board-dialog-missing.png'));
        throw new Error(`${e.message}; windows:\n${names}`);
    });
    if (shot) screenshot(ide.env, shot);
    if (button === 'accept') {
        clickInDialog(id, 'accept');  // at once: the button is not enabled yet, so this does nothing
        await sleep(300);
        assert.ok(dialogWindow(), 'an early click does not answer');
        await sleep(1200);
    }
    clickInDialog(id, button);
}

test('board_info, board_add and set_build_target see the fake board on its port', async () => {
    let r = await ide.call('board_info');
    assert.equal(r.isError, false, r.text);
    assert.ok(r.text.includes(`${devFolder}/ttyUSB9`), r.text);
    assert.ok(r.text.includes(`${devFolder}/ttyACM4`), r.text);

    mkdirSync(join(ide.dataFolder, 'HWProfiles'), { recursive: true });
    writeFileSync(join(ide.dataFolder, 'HWProfiles', 'Test Board.khp'), JSON.stringify({
        profile_version: '1.0', target_chip: 'ESP32',
        boot_config: { bootloader_index: 0, bootloader_name: '40MHz-DIO', baud_rate_index: 4 },
        wifi: { enable: true, ssid: 'HomeNet', password: 'hunter2' },
        mqtt: { enable: true, host: 'broker.example', user: 'mqttuser', password: 's3cret', topic: 'house/led' },
    }));
    r = await ide.call('board_add', {});
    assert.match(r.text, /\n {2}- Test Board: chip ESP32[^\n]*\n/);
    r = await ide.call('board_add', { profile: 'Test Board', name: 'Desk', port: 'COM7' });
    assert.equal(r.text, 'port must be a serial port such as "/dev/ttyUSB0": board_info lists the ones this computer has now.');
    r = await ide.call('board_add', { profile: 'Test Board', name: 'Desk', port: `${devFolder}/ttyUSB9` });
    assert.equal(r.isError, false, r.text);
    assert.ok(r.text.startsWith('Added the board "Desk" to the project, from the hardware profile Test Board:\n'), r.text);
    assert.ok(r.text.includes(`, port ${devFolder}/ttyUSB9\n`), r.text);
    r = await ide.call('set_build_target', { target: 'Desk' });
    assert.equal(r.isError, false, r.text);
    for (const secret of ['hunter2', 's3cret', 'HomeNet', 'mqttuser', 'broker.example', 'house/led'])
        assert.ok(!(await ide.call('board_info')).text.includes(secret), secret);
});

test('board_run answered No sends nothing; the firmware and then the program go to the board when the user accepts',
    async () => {
        let pending = ide.call('board_run', {}, 300000);
        await answerDialog(pending, 'no', join(process.env.KIVO_SCREENSHOT_DIR, 'ai-board-dialog.png'));
        let r = await pending;
        assert.equal(r.isError, true);
        assert.equal(r.text, 'The user answered No in the dialog of KIVO IDE: nothing was sent to the board. Do not call '
            + 'board_run again unless the user asks for it.');

        pending = ide.call('board_flash_firmware', {}, 300000);
        await answerDialog(pending, 'accept');
        r = await pending;
        assert.equal(r.isError, false, r.text);
        assert.ok(r.text.startsWith(`The user accepted in KIVO IDE and the KIVO VM has been written to Desk on ${devFolder}/ttyUSB9: `
            + 'the board has restarted with it.\n'), r.text);
        assert.ok(r.text.includes('\n## What KIVO IDE wrote while writing it\n'), r.text);
        assert.ok(r.text.includes('\nKIVO VM firmware successfully saved.\n'), r.text);
        // The main window's log shows the write as its own Run does.
        assert.ok((await ide.call('get_output', { source: 'ide', lines: 1000 })).text.includes('[CLAUDE] Writing the KIVO VM firmware to Desk...\n'));

        pending = ide.call('board_run', {}, 300000);
        await answerDialog(pending, 'accept');
        r = await pending;
        assert.equal(r.isError, false, r.text);
        assert.ok(r.text.includes(`The user accepted in KIVO IDE and the program has been sent to Desk on ${devFolder}/ttyUSB9: `
            + 'the board has restarted and is running it.\n'), r.text);
        assert.ok((await ide.call('get_output', { source: 'ide', lines: 1000 })).text.includes('[CLAUDE] Sending the program to Desk (interpreted)...\n'));
        r = await ide.call('board_info');
        assert.match(r.text, /The last board_run \(\d\d:\d\d:\d\d, sent to Desk on [^)]*ttyUSB9\)/);

        // The fake writes its flash when it ends: bootloader, table, VM and the program's file system.
        chip.child.kill('SIGTERM');
        await waitFor('the fake chip to save its flash', () => chip.child.exitCode !== null, 10000);
        const flash = readFileSync(flashFile);
        const deploy = join(session.project, 'Build', 'Deploy');
        const table = readFileSync(join(deploy, 'partitions.bin'));
        const image = readFileSync(join(deploy, 'littlefs.bin'));
        assert.ok(flash.subarray(0x1000, 0x1000 + bootloader.length).equals(bootloader), 'bootloader at 0x1000');
        assert.ok(flash.subarray(0x8000, 0x8000 + table.length).equals(table), 'partition table at 0x8000');
        assert.ok(flash.subarray(0x10000, 0x10000 + firmware.length).equals(firmware), 'KIVO VM at 0x10000');
        assert.ok(flash.subarray(0x290000, 0x290000 + image.length).equals(image), 'file system at 0x290000');
    });

test('board_monitor and board_output read what a board prints', async () => {
    const port = `${devFolder}/ttyACM4`;
    let r = await ide.call('board_monitor', { action: 'open', port });
    assert.equal(r.isError, false, r.text);
    await waitFor('lines from the board', async () => /tick \d+/.test((await ide.call('board_output', {})).text), 20000, 300);
    r = await ide.call('board_output', { lines: 5 });
    const ticks = r.text.split('\n').filter((l) => /^tick \d+$/.test(l.trim()));
    assert.ok(ticks.length >= 1 && ticks.length <= 5, r.text);
    r = await ide.call('board_monitor', { action: 'close' });
    assert.equal(r.isError, false, r.text);
});
