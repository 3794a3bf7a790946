// An AI client drives the real KivoIDE: the official MCP client starts the
// real kivo-mcp, which talks to KivoIDE on a private Xvfb display; the IDE
// builds and runs with the real KivoCompiler and KivoVM. On a copy of
// examples/hopper and on a small fixture project. Run by CTest.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { spawnSync } from 'node:child_process';
import {
    NOT_OPEN, IdeSession, skipUnlessReady, writeProject, snapshot, waitFor, groupMembers, images, centre, screenshot, boxOf, sleep,
} from './ide_harness.mjs';

skipUnlessReady();

const FILL = 0x3366cc;
const GAME =
    'use Display\nuse Draw\n' +
    'println("Fixture starts");\n' +
    'println("Line two");\n' +
    'Display.open(320, 240);\n' +
    'while (true)\n' +
    `  Draw.cls(0x${FILL.toString(16).toUpperCase()});\n` +
    '  Display.update();\n' +
    'end\n';
const CRASH = 'func inner(x)\n  return x % 0;\nend\nprintln("before the error");\ninner(5);\n';

const ide = new IdeSession();
let fixture;
let hopper;
const outside = join(ide.dir, 'outside.kvo');

before(async () => {
    hopper = ide.copyExample('hopper');
    fixture = join(ide.projects, 'fixture');
    writeFileSync(outside, 'println("secret");\n');
    writeProject(fixture, 'fixture', {
        'main.kvo': GAME,
        'Code/enemy.kvo': 'var enemy = 1;\n',
        'Code/link.kvo': { symlink: outside },
        'Code/extra.kvo': { onDiskOnly: 'var extra = 1;\n' },
    });
    await ide.start(join(hopper, 'hopper.kpr'));
});

after(async () => {
    if (process.env.KIVO_E2E_LOG) console.log(ide.ideLog.join(''));
    await ide.stop();
});

test('tools/list shows the 65 tools', async () => {
    const { tools } = await ide.client.listTools();
    assert.equal(tools.length, 65);
});

test('project_info lists the files, open_project lists and opens a project', async () => {
    const info = await ide.call('project_info');
    assert.equal(info.isError, false);
    assert.match(info.text, /^Project: hopper\nFolder: /);
    for (const line of ['  Code/main.kvo  (code, main file)', '  Code/actors.kvo  (code)', '  Code/level.kvo  (code)'])
        assert.ok(info.text.includes(line), info.text);

    const list = await ide.call('open_project');
    assert.equal(list.isError, false);
    assert.ok(list.text.startsWith(`Open now: hopper (${hopper})\nProjects folder: ${ide.projects}\n`), list.text);
    assert.ok(list.text.includes('\n  hopper\n') && list.text.includes('\n  fixture\n'), list.text);

    const opened = await ide.call('open_project', { project: 'fixture' });
    assert.equal(opened.isError, false, opened.text);
    assert.ok(opened.text.startsWith(`Opened the project fixture.\n\nProject: fixture\nFolder: ${fixture}\n`), opened.text);
    assert.ok(opened.text.endsWith('Files (path relative to the project folder):\n  Code/enemy.kvo  (code)\n' +
        '  Code/link.kvo  (code)\n  main.kvo  (code, main file)'), opened.text);
});

test('get_open_file reads a file with its heading and numbered lines', async () => {
    const file = await ide.call('get_open_file', { file: 'main.kvo', to_line: 4 });
    assert.equal(file.isError, false);
    assert.equal(file.text, 'File: main.kvo  (open in the editor, saved)\nLines: 1 to 4 of 9\nCursor: line 1, column 1\n\n' +
        '    1  use Display\n    2  use Draw\n    3  println("Fixture starts");\n    4  println("Line two");\n\n' +
        '(5 more lines: call again with from_line 5)');
});

test('apply_edit shows in the editor as unsaved; the disk is unchanged until build saves it', async () => {
    const disk = join(fixture, 'main.kvo');
    const edit = await ide.call('apply_edit', { file: 'main.kvo', old_text: '"Line two"', new_text: '"Line 2"' });
    assert.equal(edit.isError, false);
    assert.ok(edit.text.startsWith('Edited main.kvo: 1 replacement(s).\nNot saved: the tab is marked as modified'), edit.text);
    const read = await ide.call('get_open_file', { file: 'main.kvo', from_line: 4, to_line: 4 });
    assert.equal(read.text, 'File: main.kvo  (has unsaved changes: this is the text in the editor)\n' +
        'Lines: 4 to 4 of 9\nCursor: line 1, column 1\n\n    4  println("Line 2");\n\n(5 more lines: call again with from_line 5)');
    assert.equal(readFileSync(disk, 'utf8'), GAME);

    // An error: build saves, KivoCompiler reports it, get_diagnostics lists it.
    const broken = await ide.call('apply_edit', { file: 'main.kvo', old_text: 'println("Line 2");', new_text: 'println("Line 2";' });
    assert.equal(broken.isError, false, broken.text);
    assert.equal(readFileSync(disk, 'utf8'), GAME);
    const build = await ide.call('build');
    const error = "error  main.kvo (4:17): In file main.kvo, expect to be special: ')' not : ;";
    assert.equal(build.text, `Build FAILED: 1 error(s), 0 warning(s).\nSaved before building: main.kvo.\n${error}\n`);
    assert.equal(readFileSync(disk, 'utf8'), GAME.replace('println("Line two");', 'println("Line 2";'));
    const diagnostics = await ide.call('get_diagnostics');
    assert.ok(diagnostics.text.includes('\nerror  main.kvo (4:9): '), diagnostics.text);
    assert.ok(diagnostics.text.includes('it FAILED, with 1 error(s) and 0 warning(s).\n' + error + '\n'), diagnostics.text);

    const fixed = await ide.call('apply_edit', { file: 'main.kvo', old_text: 'println("Line 2";', new_text: 'println("Line 2");' });
    assert.equal(fixed.isError, false, fixed.text);
});

test('run, get_output without the start-up report, screenshot and stop of the process group', async () => {
    const run = await ide.call('run');
    assert.equal(run.text, 'Build succeeded, with 0 warning(s).\nSaved before building: main.kvo.\n\n' +
        'The program is running in the KIVO VM, in a window on the screen of the user.\n' +
        'Use get_output to read what it prints, screenshot to see its window, and stop to end it.');
    const [vm] = await waitFor('the VM', () => { const v = ide.vmProcesses(); return v.length ? v : null; });
    assert.equal(vm.pgrp, vm.pid, 'KivoVM leads its own process group');
    const out = await ide.call('get_output');
    assert.equal(out.text, 'Program: running.\n\n## What it printed (2 lines)\nFixture starts\nLine 2\n');

    const shot = await waitFor('a screenshot', async () => {
        const s = await ide.call('screenshot');
        return !s.isError && centre(images(s.result)[0]) === FILL ? s : null;
    });
    assert.equal(shot.text, 'The window of the program, 320 x 240 pixels.');
    const [img] = images(shot.result);
    assert.deepEqual([img.width, img.height, img.channels], [320, 240, 3]);

    const stop = await ide.call('stop');
    assert.match(stop.text, /^The program has been stopped\.\n\n## What it printed \(\d lines\)\nFixture starts\nLine 2\n/);
    assert.ok(!stop.text.includes('## Runtime errors'), stop.text);
    await waitFor('the process group to end', () => groupMembers(vm.pgrp).length === 0, 5000);
});

test('a program that prints and ends with a runtime error', async () => {
    const edit = await ide.call('apply_edit', { file: 'main.kvo', whole_file: true, new_text: CRASH });
    assert.equal(edit.isError, false, edit.text);
    const run = await ide.call('run');
    assert.ok(run.text.startsWith('Build succeeded, with 0 warning(s).\nSaved before building: main.kvo.\n\n' +
        'The program ran and has already ended.\n\n## What it printed (1 lines)\nbefore the error\n\n' +
        '## Runtime errors\n'), run.text);
    assert.ok(run.text.includes('Exception  : ERR_DIVISION_BY_ZERO\nMessage    : Modulo by zero.\n' +
        'Location   : line 2 in inner()\n'), run.text);
});

test('bad inputs are refused and leave the project as it was', async () => {
    const before = snapshot(fixture);
    const outsideText = readFileSync(outside, 'utf8');
    const noFile = (f) => `The project has no file "${f}". Call project_info to see its files.`;
    const notOfProject = (f) => `"${f}" is not a file of this project. project_info lists them.`;
    const out = '"Code/link.kvo" lies outside the project folder (a link that points out of it): KIVO IDE does not read ' +
        'or change it through the AI tools.';
    const needsOld = 'apply_edit needs "old_text" (the text to replace), or whole_file set to true to replace all the ' +
        'text of the file.';
    const rows = [
        ['get_open_file', { file: '../outside.kvo' }, noFile('../outside.kvo')],
        ['get_open_file', { file: 'Code/../../x.kvo' }, noFile('Code/../../x.kvo')],
        ['get_open_file', { file: '/etc/passwd' }, noFile('/etc/passwd')],
        ['apply_edit', { file: '~/x', old_text: 'a', new_text: 'b' },
            'The project has no file "~/x". Call project_info to see its files, or create_file to add a new one.'],
        ['delete_file', { file: 'C:\\x' }, notOfProject('C:\\x')],
        ['rename_file', { file: '../outside.kvo', new_name: 'y.kvo' }, notOfProject('../outside.kvo')],
        ['get_open_file', { file: 'Code/link.kvo' }, out],
        ['apply_edit', { file: 'Code/link.kvo', old_text: 'secret', new_text: 'x' }, out],
        ['rename_file', { file: 'Code/link.kvo', new_name: 'y.kvo' }, out],
        ['delete_file', { file: 'Code/link.kvo' }, out],
        ['apply_edit', { file: 'main.kvo', old_text: 'x', new_text: 5 }, 'apply_edit needs "new_text".'],
        ['apply_edit', { file: 'main.kvo', old_text: 'x' }, 'apply_edit needs "new_text".'],
        ['apply_edit', { file: 'main.kvo', new_text: 'x' }, needsOld],
        ['apply_edit', { file: 'main.kvo', new_text: 'x', whole_file: 'yes' }, needsOld],
        ['create_file', { name: 'Enemy.old.kvo', content: 'var a = 1;\n' }, '"Enemy.old.kvo" is not a valid name for a new ' +
            'code file. Use letters, digits and _ only, starting with a letter, with no folders and ending in .kvo: for ' +
            'example "Enemy.kvo". A name ending in .txt or .md makes a text document instead.'],
        // On disk, though not in the project.
        ['create_file', { name: 'extra.kvo', content: 'var a = 1;\n' }, 'The project already has a file called ' +
            '"extra.kvo". create_file never overwrites: change that one with apply_edit, or choose another name.'],
    ];
    for (const [tool, args, text] of rows) {
        const r = await ide.call(tool, args);
        assert.equal(r.isError, true, `${tool} ${JSON.stringify(args)}: ${r.text}`);
        assert.equal(r.text, text, `${tool} ${JSON.stringify(args)}`);
    }
    // What the readers take as their defaults.
    const abc = await ide.call('get_open_file', { file: 'main.kvo', from_line: 'abc', to_line: 1 });
    assert.ok(abc.text.includes('Lines: 1 to 1 of 6\n') && abc.text.includes('    1  func inner(x)\n'), abc.text);
    const far = await ide.call('get_open_file', { file: 'main.kvo', from_line: 1e20 });
    assert.ok(far.text.includes('\nLines: none (the file has 6 lines)\n'), far.text);

    // 3.9 MiB of new_text reaches the editor; a line over 4 MiB goes no
    // further than the bridge, and the IDE stays up.
    const line = `println("${'x'.repeat(1010)}");\n`;
    const big = line.repeat(Math.floor(3.9 * 1024 * 1024 / line.length));
    const held = await ide.call('apply_edit', { file: 'Code/enemy.kvo', whole_file: true, new_text: big });
    assert.equal(held.isError, false, held.text);
    const lines = big.length / line.length;
    const last = await ide.call('get_open_file', { file: 'Code/enemy.kvo', from_line: lines, to_line: lines });
    assert.ok(last.text.includes(`has unsaved changes`) && last.text.includes(`Lines: ${lines} to ${lines} of ${lines + 1}\n`),
        last.text.slice(0, 300));
    // The bridge answers that line with a parse error that carries the
    // line's id (the client writes it last), so the call fails at once.
    await assert.rejects(ide.call('apply_edit', { file: 'Code/enemy.kvo', whole_file: true,
        new_text: 'x'.repeat(4 * 1024 * 1024 + 10) }, 30000), (e) => e.code === -32700);
    assert.match(readFileSync(ide.bridgeLog, 'utf8'), /parse error: line longer than 4194304 bytes/);
    const after = await ide.call('project_info');
    assert.equal(after.isError, false);
    const restored = await ide.call('apply_edit', { file: 'Code/enemy.kvo', whole_file: true, new_text: 'var enemy = 1;\n' });
    assert.equal(restored.isError, false, restored.text);

    assert.deepEqual(snapshot(fixture), before);
    assert.equal(readFileSync(outside, 'utf8'), outsideText);
    assert.ok(!existsSync(join(fixture, 'Code', 'Enemy.old.kvo')));
});

// Where the screenshots of the user's view go.
const shots = process.env.KIVO_SCREENSHOT_DIR ?? ide.dir;

// The chip's green dot, RGB (95, 184, 114) on its dark fill, in the screen's
// top right corner: the pixels at least about half covered by it.
function chipDot(img) {
    const green = (p) => ((p >> 8) & 255) - Math.max(p >> 16, p & 255) > 35;
    return boxOf(img, green, img.width - 260, 0, img.width, 30);
}

let dot96;

// A click at a point of a window, as the user makes it.
function clickIn(name, x, y) {
    const id = spawnSync('xdotool', ['search', '--onlyvisible', '--name', name], { env: ide.env, encoding: 'utf8' })
        .stdout.trim().split('\n')[0];
    assert.ok(id, `no window ${name}`);
    const g = spawnSync('xdotool', ['getwindowgeometry', '--shell', id], { env: ide.env, encoding: 'utf8' }).stdout;
    const at = Object.fromEntries(g.trim().split('\n').map((l) => l.split('=')));
    spawnSync('xdotool', ['mousemove', String(Number(at.X) + x), String(Number(at.Y) + y), 'click', '1'], { env: ide.env });
    return id;
}

test('the settings window switches the AI connection off and on', async () => {
    clickIn('^KIVO IDE', 166, 11);  // Config
    await sleep(300);
    clickIn('^KIVO IDE', 161, 55);  // Settings
    await waitFor('the settings window', () => spawnSync('xdotool', ['search', '--onlyvisible', '--name', '^Settings$'],
        { env: ide.env }).status === 0, 10000);
    await sleep(300);
    clickIn('^Settings$', 27, 247);  // "Let AI assistants connect to this IDE (MCP)"
    await sleep(200);
    clickIn('^Settings$', 52, 688);  // Apply config
    await waitFor('the connection off', async () => (await ide.call('project_info')).text === NOT_OPEN, 5000);
    const off = screenshot(ide.env, join(shots, 'ai-chip-off.png'));
    assert.equal(chipDot(off), null, 'no chip while the connection is off');
    clickIn('^Settings$', 27, 247);
    await sleep(200);
    clickIn('^Settings$', 52, 688);
    await sleep(300);
    const settings = clickIn('^Settings$', 500, 400);
    spawnSync('xdotool', ['key', '--window', settings, 'Escape'], { env: ide.env });
    await waitFor('the settings window to close', () => spawnSync('xdotool', ['search', '--onlyvisible', '--name',
        '^Settings$'], { env: ide.env }).status !== 0, 5000);
    await waitFor('the connection on', async () => !(await ide.call('project_info')).isError, 5000);
    clickIn('^KIVO IDE', 33, 11);  // back to Home
});

test("the user's view: the chip, the assistant's edit in its tab and the running game", async () => {
    await ide.call('apply_edit', { file: 'main.kvo', whole_file: true, new_text: GAME });
    const run = await ide.call('run');
    assert.ok(run.text.includes('The program is running in the KIVO VM'), run.text);
    await waitFor('the game window', async () => !(await ide.call('screenshot')).isError);
    const edit = await ide.call('apply_edit', { file: 'main.kvo', old_text: '"Line two"', new_text: '"Edited by the assistant"' });
    assert.equal(edit.isError, false, edit.text);
    // Beside the editor, as a window manager would place it.
    const [vm] = ide.vmProcesses();
    const game = spawnSync('xdotool', ['search', '--pid', String(vm.pid)], { env: ide.env, encoding: 'utf8' }).stdout.trim();
    spawnSync('xdotool', ['windowmove', game, '900', '420'], { env: ide.env });
    await sleep(700);
    const img = screenshot(ide.env, join(shots, 'ai-chip-ide.png'));
    dot96 = chipDot(img);
    assert.ok(dot96, 'the chip is on the screen');
    assert.equal(dot96.bottom - dot96.top + 1, 8, JSON.stringify(dot96));
    assert.equal(img.rgb(900 + 160, 420 + 120), FILL, 'the game beside the IDE');
    await ide.call('stop');
    // With no call for the activity time, the chip says "AI: on" again.
    await sleep(10500);
    assert.ok(chipDot(screenshot(ide.env, join(shots, 'ai-chip-on.png'))));
});

test('at 144 dots per inch the chip is one and a half times as large', async () => {
    const scaled = new IdeSession();
    try {
        const kpr = writeProject(join(scaled.projects, 'scaled'), 'scaled', { 'main.kvo': 'println("hi");\n' });
        await scaled.start(kpr, { QT_SCALE_FACTOR: '1.5' });
        await sleep(700);
        const img = screenshot(scaled.env, join(shots, 'ai-chip-144dpi.png'));
        const dot = chipDot(img);
        assert.ok(dot, 'the chip is on the screen');
        // 1.5 x 8 pixels, and the outline's 1.5-pixel pen around them.
        for (const size of [dot.bottom - dot.top + 1, dot.right - dot.left + 1])
            assert.ok(size >= 12 && size <= 14, JSON.stringify(dot));
    } finally {
        await scaled.stop();
    }
});

