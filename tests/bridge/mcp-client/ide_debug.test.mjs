// An AI client debugs and plays a game in the real KivoIDE: the official MCP
// client, the real kivo-mcp, KivoIDE on a private Xvfb display, and the real
// KivoCompiler and KivoVM. Another X window holds the input focus throughout
// and must get none of the keys. Run by CTest.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { writeFileSync } from 'node:fs';
import {
    IdeSession, skipUnlessReady, writeProject, snapshot, waitFor, procStat, images, centre, sleep, screenshot,
} from './ide_harness.mjs';

skipUnlessReady();
if (spawnSync('sh', ['-c', 'command -v xev']).status !== 0) {
    console.log('SKIP: xev (x11-utils) is not installed');
    process.exit(77);
}

const RIGHT = 0xcc3333, LEFT = 0x3333cc, SPACE = 0x33cc33;
const hex = (c) => `0x${c.toString(16).toUpperCase()}`;
const GAME = [
    'use Display',                                       // 1
    'use Draw',                                          // 2
    'use Input',                                         // 3
    'func bump(n)',                                      // 4
    '  return n + 1;',                                   // 5
    'end',                                               // 6
    'Display.open(320, 240);',                           // 7
    'Input.map(0, "RIGHT");',                            // 8
    'Input.map(1, "LEFT");',                             // 9
    'Input.map(2, "SPACE");',                            // 10
    'Input.map(3, "ESC");',                              // 11
    'var names = ["RIGHT", "LEFT", "SPACE", "ESC"];',    // 12
    `var items = [${hex(RIGHT)}, ${hex(LEFT)}, ${hex(SPACE)}];`, // 13
    'var count = 0;',                                    // 14
    'var colour = 0x000000;',                            // 15
    'var was = [false, false, false, false];',           // 16
    'var running = true;',                               // 17
    'while (running)',                                   // 18
    '  count = bump(count);',                            // 19
    '  for (var i = 0; i < 4; i++)',                     // 20
    '    var now = Input.pressed(i);',                   // 21
    '    if (now and was[i] == false) then',             // 22
    '      println(names[i]);',                          // 23
    '      if (i == 3) then',                            // 24
    '        running = false;',                          // 25
    '      end',                                         // 26
    '      if (i < 3) then',                             // 27
    '        colour = items[i];',                        // 28
    '      end',                                         // 29
    '    end',                                           // 30
    '    was[i] = now;',                                 // 31
    '  end',                                             // 32
    '  Draw.cls(colour);',                               // 33
    '  Display.update();',                               // 34
    'end',                                               // 35
    'println("Bye after ", count, " frames");',          // 36
].join('\n') + '\n';

const ide = new IdeSession();
let fixture;
let focus;
let focusEvents = '';

before(async () => {
    fixture = join(ide.projects, 'game');
    writeFileSync(join(ide.dir, 'outside.kvo'), 'println("secret");\n');
    writeProject(fixture, 'game', { 'main.kvo': GAME, 'Code/link.kvo': { symlink: join(ide.dir, 'outside.kvo') } });
    await ide.start(join(fixture, 'game.kpr'));
    // A window of another client that holds the focus and logs its events.
    focus = spawn('xev', ['-name', 'kivo-focus', '-geometry', '200x100+1000+650', '-event', 'keyboard'],
        { env: ide.env, stdio: ['ignore', 'pipe', 'ignore'] });
    focus.stdout.on('data', (d) => { focusEvents += d.toString(); });
    await waitFor('the focus window', takeFocus);
});

after(async () => {
    focus?.kill();
    if (process.env.KIVO_E2E_LOG) console.log(ide.ideLog.join(''));
    await ide.stop();
});

function takeFocus() {
    return spawnSync('xdotool', ['search', '--name', '^kivo-focus$', 'windowfocus', '--sync'], { env: ide.env }).status === 0;
}
const focusedName = () =>
    spawnSync('xdotool', ['getwindowfocus', 'getwindowname'], { env: ide.env, encoding: 'utf8' }).stdout.trim();
// The IDE with its stop line and the AI's breakpoint mark, and the game
// beside it: the AI's stop does not bring the IDE over the game.
async function theUsersView() {
    const [vm] = ide.vmProcesses();
    const game = spawnSync('xdotool', ['search', '--pid', String(vm.pid)], { env: ide.env, encoding: 'utf8' }).stdout.trim();
    assert.ok(game, 'the game has a window');
    spawnSync('xdotool', ['windowmove', game, '900', '420'], { env: ide.env });
    await sleep(700);
    screenshot(ide.env, join(process.env.KIVO_SCREENSHOT_DIR ?? ide.dir, 'ai-debug-paused.png'));
    // Top-level windows as xwininfo lists them, top first: the game stays
    // above the IDE.
    const tree = spawnSync('xwininfo', ['-root', '-children'], { env: ide.env, encoding: 'utf8' }).stdout;
    const order = [...tree.matchAll(/^\s+(0x[0-9a-f]+) /gm)].map((m) => Number(m[1]));
    const main = Number(spawnSync('xdotool', ['search', '--onlyvisible', '--name', '^KIVO IDE'], { env: ide.env, encoding: 'utf8' })
        .stdout.trim().split('\n')[0]);
    assert.ok(order.indexOf(Number(game)) >= 0 && order.indexOf(Number(game)) < order.indexOf(main),
        `game ${game} under the IDE ${main}:\n${tree}`);
}

const output = async () => (await ide.call('get_output')).text;
const paused = (line, code) => new RegExp(`^Paused at main\\.kvo, line ${line}:\\n(.*\\n)*->\\s+${line}  ${code}\\n`);

test('debugging: breakpoint, continue, steps, variables and stop', async () => {
    let r = await ide.call('debug_start');
    assert.equal(r.text, 'Build succeeded, with 0 warning(s).\n\nThe program is running under the debugger and has not ' +
        'stopped in 4 seconds. That is normal in a game loop with no breakpoint in it. Set one with set_breakpoint in ' +
        'code that runs, or call debug_continue to wait longer, or debug_stop to end.');
    r = await ide.call('set_breakpoint', { file: 'main.kvo', line: 19 });
    assert.equal(r.text, 'Breakpoint set at main.kvo, line 19:  count = bump(count);');
    r = await ide.call('debug_continue');
    assert.match(r.text, paused(19, ' {2}count = bump\\(count\\);'));
    await theUsersView();
    r = await ide.call('debug_step', { kind: 'over' });
    assert.match(r.text, paused(20, ' {2}for \\(var i = 0; i < 4; i\\+\\+\\)'));
    r = await ide.call('debug_continue');
    assert.match(r.text, paused(19, ' {2}count = bump\\(count\\);'));
    r = await ide.call('debug_step', { kind: 'into' });
    assert.match(r.text, paused(5, ' {2}return n \\+ 1;'));
    r = await ide.call('get_variable', { expression: 'count, items, items[0], nope' });
    assert.equal(r.isError, false);
    const lines = r.text.split('\n');
    assert.equal(lines.length, 4, r.text);
    assert.match(lines[0], /^count = \d+    \(type: integer, scope: global\)$/);
    assert.equal(lines[1], `items = [${RIGHT},${LEFT},${SPACE}]    (type: list, scope: global, 3 items)`);
    assert.equal(lines[2], `items[0] = ${RIGHT}    (type: integer, scope: global)`);
    assert.equal(lines[3], "nope: KIVO cannot read it: base variable 'nope' not found");
    r = await ide.call('debug_state');
    assert.ok(r.text.endsWith('\n\nBreakpoints:\n  main.kvo, line 19  (set by Claude)\n'), r.text);

    // Refusals while paused, and while one continue waits.
    const only = '. Only variables, members (a.b) and elements (a[0], a["key"]) can be read, not calculations.';
    const inside = 'inside [ ] there has to be a number, a text in quotes or a name';
    for (const [expression, text] of [
        [Array(13).fill('v').join(','), 'Too many variables in one call (13): 12 at most.'],
        ['a.b + 1', '"a.b+1" cannot be read: unexpected "+"' + only],
        ['a[]', `"a[]" cannot be read: ${inside}${only}`],
        ['a[-1]', `"a[-1]" cannot be read: ${inside}${only}`],
        ['a[99999999999999999999]', `"a[99999999999999999999]" cannot be read: ${inside}${only}`],
    ]) {
        const refused = await ide.call('get_variable', { expression });
        assert.deepEqual([refused.isError, refused.text], [true, text], expression);
    }
    const steps = await ide.call('debug_step', { kind: 'back' });
    assert.deepEqual([steps.isError, steps.text], [true, '"kind" has to be "over", "into" or "out".']);
    for (const [tool, args] of [['press_key', { key: 'SPACE' }], ['pause', {}]]) {
        const refused = await ide.call(tool, args);
        assert.deepEqual([refused.isError, refused.text], [true, 'No program is running. Start it with run first.'], tool);
    }
    await ide.call('clear_breakpoint', { file: 'main.kvo', line: 19 });
    const waiting = ide.call('debug_continue');
    await sleep(300);
    const second = await ide.call('debug_continue');
    assert.deepEqual([second.isError, second.text], [true, 'Another call is already waiting for the program to stop.']);
    const running = await ide.call('debug_step', { kind: 'over' });
    assert.deepEqual([running.isError, running.text], [true, 'The program is running, not paused. It has to be ' +
        'stopped at a breakpoint first: set one with set_breakpoint in code that runs, and call debug_continue to wait for it.']);
    r = await ide.call('debug_stop');
    assert.equal(r.text, 'The debug session has been stopped. The breakpoints Claude had set have been removed.');
    assert.equal((await waiting).text, 'The debug session was stopped.');
    r = await ide.call('debug_state');
    assert.equal(r.text, 'No debug session is active.\n\nBreakpoints:\n  (none)\n');
});

test('playing: keys, pause, keys while paused, sequences, resume and ESC', async () => {
    let r = await ide.call('run');
    assert.ok(r.text.endsWith('The program is running in the KIVO VM, in a window on the screen of the user.\n' +
        'Use get_output to read what it prints, screenshot to see its window, and stop to end it.'), r.text);
    await waitFor('the game window', async () => !(await ide.call('screenshot')).isError);
    // The game's window may take the focus when it maps: give it back.
    takeFocus();
    assert.equal(focusedName(), 'kivo-focus');

    r = await ide.call('press_key', { key: 'RIGHT' });
    assert.ok(r.text.startsWith('Pressed RIGHT for 150 ms in the window of the program.'), r.text);
    await waitFor('the RIGHT line', async () => (await output()).endsWith('\nRIGHT\n'), 5000);
    await waitFor('the RIGHT colour', async () => centre(images((await ide.call('screenshot')).result)[0]) === RIGHT, 5000);

    r = await ide.call('pause');
    assert.ok(r.text.startsWith('The game is paused: the program is frozen where it was') &&
        r.text.endsWith(' The picture is the frame it is frozen on, 320 x 240 pixels.'), r.text);
    assert.equal(centre(images(r.result)[0]), RIGHT);
    assert.ok((await output()).startsWith('Program: running, paused.'));
    const [vm] = ide.vmProcesses();
    const frozen = procStat(vm.pid);
    assert.equal(frozen.state, 'T');
    await sleep(1000);
    assert.equal(procStat(vm.pid).cpu, frozen.cpu, 'a paused game uses no CPU time');

    r = await ide.call('press_key', { key: 'SPACE' });
    assert.ok(r.text.startsWith('Pressed SPACE for 150 ms, and the game is paused again.'), r.text);
    assert.equal(centre(images(r.result)[0]), SPACE);

    r = await ide.call('play_keys', { steps: ['LEFT 200', 'screenshot', 'RIGHT 200', 'wait 100'] });
    assert.equal(r.isError, false, r.text);
    assert.deepEqual(images(r.result).map(centre), [LEFT, RIGHT]);
    assert.ok(r.text.includes('The game is paused again: the last picture is the frame it is frozen on'), r.text);
    assert.equal(procStat(vm.pid).state, 'T');

    assert.equal(focusedName(), 'kivo-focus');
    r = await ide.call('resume');
    assert.equal(r.text, 'The game runs again, from where it was.');
    r = await ide.call('play_keys', { steps: ['ESC'] });
    assert.ok(r.text.startsWith('The window of the program closed during step 1 of 1 (ESC 150 ms)'), r.text);
    await waitFor('the last line', async () => /\nBye after \d+ frames\n/.test(await output()), 5000);

    assert.ok(!/Key(Press|Release)/.test(focusEvents), focusEvents);
});

test('refusals through the client change nothing', async () => {
    const before = snapshot(fixture);
    const hint = ' A step is a key and how long it is held ("RIGHT 400", "RIGHT+SPACE 250", or just "ENTER" for 150 ms), ' +
        '"wait 500" or "screenshot".';
    const hold = 'hold_ms has to be between 30 and 5000 (it is 150 by default). A game reads the keys once per frame, so ' +
        'a press shorter than a frame can be missed.';
    const lines = '"line" has to be between 1 and 36, the lines of main.kvo.';
    const keys = (n) => Array.from({ length: n }, (_, i) => `A ${100 + i}`);
    const rows = [
        ['press_key', { key: 'right++space' }, '"" is not a key KIVO knows. The names are those of Input.map: A to Z, 0 ' +
            'to 9, SPACE, ENTER, ESC, TAB, SHIFT, CTRL, ALT, UP, DOWN, LEFT and RIGHT. Join several with + to hold them together.'],
        ['press_key', { key: 'A+a' }, 'A is twice in "A+a".'],
        ['press_key', { key: 'A+B+C+D+E' }, 'At most 4 keys can be held together.'],
        ['press_key', { key: 'A', hold_ms: 29 }, hold],
        ['press_key', { key: 'A', hold_ms: 5001 }, hold],
        // Not a number: the default hold, and the next check answers.
        ['press_key', { key: 'A', hold_ms: 'abc' }, 'No program is running. Start it with run first.'],
        ['play_keys', { steps: keys(61) }, 'steps has 61 steps and one call takes 60 at most: play the rest in another call.'],
        ['play_keys', { steps: ['A', ...Array(9).fill('screenshot')] }, 'steps asks for 9 screenshots and one call takes 8 at ' +
            'most, besides the picture after the last step.'],
        ['play_keys', { steps: [...Array(11).fill('A 5000'), 'A 4991', 'wait 10'] }, 'The steps add up to 60001 ms and one ' +
            'call plays 60000 at most: play the rest in another call.'],
        ['play_keys', { steps: ['screenshot', 'screenshot'] }, 'steps presses no key and waits for nothing: for a picture ' +
            'alone, call screenshot.'],
        ['play_keys', { steps: ['wait'] }, 'Step 1 of steps ("wait"): wait needs how long, 10 to 10000 ms: "wait 500".' + hint],
        ['play_keys', { steps: ['A', 'screenshot 5'] }, 'Step 2 of steps ("screenshot 5"): screenshot takes no number.' + hint],
        ['play_keys', { steps: 'A 100,' }, 'Step 2 of steps (""): It is empty.' + hint],
        ['play_keys', { steps: ['A', 5] }, 'Step 2 of steps is not a text.' + hint],
        ['set_breakpoint', { file: 'main.kvo', line: 0 }, lines],
        ['set_breakpoint', { file: 'main.kvo', line: -3 }, lines],
        ['set_breakpoint', { file: 'main.kvo', line: 37 }, lines],
        ['set_breakpoint', { file: 'main.kvo', line: 1e20 }, lines],
        ['set_breakpoint', { file: '../x.kvo', line: 1 }, 'The project has no file "../x.kvo".'],
        ['set_breakpoint', { file: 'Code/link.kvo', line: 1 }, '"Code/link.kvo" lies outside the project folder (a link ' +
            'that points out of it): KIVO IDE does not read or change it through the AI tools.'],
    ];
    for (const [tool, args, text] of rows) {
        const r = await ide.call(tool, args);
        assert.equal(r.isError, true, `${tool} ${JSON.stringify(args)}: ${r.text}`);
        assert.equal(r.text, text, `${tool} ${JSON.stringify(args)}`);
    }
    assert.equal((await ide.call('debug_state')).text, 'No debug session is active.\n\nBreakpoints:\n  (none)\n');
    assert.deepEqual(snapshot(fixture), before);
});

test("the user's Stop ends a paused game on SIGTERM, within the grace time", async () => {
    await ide.call('run');
    await waitFor('the game window', async () => !(await ide.call('screenshot')).isError);
    takeFocus();
    await ide.call('press_key', { key: 'LEFT' });
    await waitFor('the LEFT line', async () => (await output()).endsWith('\nLEFT\n'), 5000);
    assert.equal((await ide.call('pause')).isError, false);
    const [vm] = ide.vmProcesses();
    assert.equal(procStat(vm.pid).state, 'T');
    // Build, then Stop on the ribbon, as the user clicks them.
    spawnSync('xdotool', ['mousemove', '99', '11', 'click', '1'], { env: ide.env });
    await sleep(300);
    const clicked = Date.now();
    spawnSync('xdotool', ['mousemove', '370', '55', 'click', '1'], { env: ide.env });
    await waitFor('the game to end', () => procStat(vm.pid) === null || procStat(vm.pid).state === 'Z', 5000, 20);
    assert.ok(Date.now() - clicked < 1000, `ended after ${Date.now() - clicked} ms, not before the grace time`);
    const out = await output();
    assert.ok(out.startsWith('Program: not running.') && out.includes('\nLEFT\n'), out);
});

test('hopper: RIGHT moves the hero, ESC ends it with its last line', async () => {
    ide.copyExample('hopper');
    const opened = await ide.call('open_project', { project: 'hopper' });
    assert.equal(opened.isError, false, opened.text);
    let r = await ide.call('run');
    assert.ok(r.text.includes('The program is running in the KIVO VM'), r.text);
    await waitFor('the game window', async () => !(await ide.call('screenshot')).isError);
    takeFocus();
    await ide.call('press_key', { key: 'SPACE' });
    await sleep(500);
    const before = (await ide.call('pause')).result.content.find((c) => c.type === 'image').data;
    r = await ide.call('press_key', { key: 'RIGHT', hold_ms: 600 });
    assert.ok(r.text.startsWith('Pressed RIGHT for 600 ms, and the game is paused again.'), r.text);
    const after = r.result.content.find((c) => c.type === 'image').data;
    assert.notEqual(after, before, 'the hero moved');
    await ide.call('resume');
    r = await ide.call('play_keys', { steps: ['ESC'] });
    assert.ok(r.text.startsWith('The window of the program closed during step 1 of 1 (ESC 150 ms)'), r.text);
    await waitFor('the last line', async () => /\nBye after \d+ frames, score \d+\n/.test(await output()), 5000);
    assert.ok(!/Key(Press|Release)/.test(focusEvents), focusEvents);
});

