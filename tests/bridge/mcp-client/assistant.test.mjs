// An assistant makes a game from one request in the real KivoIDE, by tool
// calls only: the official MCP client, the real kivo-mcp and KivoIDE on a
// private Xvfb display, with the real KivoCompiler and KivoVM. Every way a
// build ends answers the call and leaves nothing busy; the scenes page's
// main loop runs a room made by the scene tools. Run by CTest.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { IdeSession, skipUnlessReady, writeProject, waitFor, images } from './ide_harness.mjs';

skipUnlessReady();

const ide = new IdeSession();
let project;
const MAIN = 'println("the game starts");\n';

before(async () => {
    project = join(ide.projects, 'game');
    writeProject(project, 'game', { 'Code/main.kvo': MAIN }, 'Code/main.kvo');
    await ide.start(join(project, 'game.kpr'));
});

after(async () => {
    if (process.env.KIVO_E2E_LOG) console.log(ide.ideLog.join(''));
    await ide.stop();
});

// A call that must answer well before the client's own time-out.
async function answered(name, args = {}, ms = 60000) {
    const started = Date.now();
    const r = await ide.call(name, args, ms);
    return { ...r, ms: Date.now() - started };
}

// Nothing is left busy: get_diagnostics says no build runs, and a run starts.
async function runStarts() {
    const diag = await ide.call('get_diagnostics');
    assert.ok(!/build is running/i.test(diag.text), diag.text);
    const run = await answered('run');
    assert.equal(run.isError, false, run.text);
    assert.match(run.text, /The program (is running in the KIVO VM|ran and has already ended)/, run.text);
    await waitFor('the program\'s line', async () => (await ide.call('get_output')).text.includes('the game starts'));
    await ide.call('stop');
}

test('a build whose resources fail answers, and a repaired build runs: the image deleted, then a linked sprite', async () => {
    let r = await ide.call('draw_image', { image: 'Sheet', palette: { r: '#D03020' }, rows: ['rrrr', 'rrrr'] });
    assert.equal(r.isError, false, r.text);
    r = await ide.call('set_sprite', { sprite: 'Walker', image: 'Sheet', frame_width: 2, frame_height: 2 });
    assert.equal(r.isError, false, r.text);

    // The image a sprite uses: the delete happens and says who used it.
    r = await ide.call('delete_file', { file: 'Images/Sheet.bmp' });
    assert.equal(r.isError, false, r.text);
    assert.ok(r.text.includes('Sprites/Walker.spr'), r.text);

    r = await answered('build');
    assert.equal(r.isError, true, r.text);
    assert.ok(r.text.startsWith('The build stopped before compiling.'), r.text);
    assert.ok(r.text.includes('Source image for sprite not found'), r.text);
    assert.ok(r.ms < 30000, `${r.ms} ms`);
    // Nothing stays busy: the next build answers the same way, not "busy".
    r = await answered('build');
    assert.ok(r.text.startsWith('The build stopped before compiling.'), r.text);
    r = await ide.call('stop');
    assert.equal(r.text, 'No program is running, and nothing is being built.');

    // Repaired: the image again, the sprite made from it again.
    r = await ide.call('draw_image', { image: 'Sheet', palette: { r: '#D03020' }, rows: ['rrrr', 'rrrr'] });
    assert.equal(r.isError, false, r.text);
    r = await ide.call('set_sprite', { sprite: 'Walker', image: 'Sheet', frame_width: 2, frame_height: 2 });
    assert.equal(r.isError, false, r.text);
    r = await answered('build');
    assert.equal(r.isError, false, r.text);
    assert.ok(r.text.startsWith('Build succeeded'), r.text);
    await runStarts();

    // The sprite replaced by a link to a file outside the project.
    const sprite = join(project, 'Sprites', 'Walker.spr');
    const outside = join(ide.dir, 'Walker.spr');
    copyFileSync(sprite, outside);
    rmSync(sprite);
    symlinkSync(outside, sprite);
    r = await answered('build');
    assert.equal(r.isError, true, r.text);
    assert.ok(r.text.includes('Sprites/Walker.spr lies outside the project folder'), r.text);
    assert.ok(r.ms < 30000, `${r.ms} ms`);
    // A regular file in its place is seen by the next build, with no reload.
    rmSync(sprite);
    copyFileSync(outside, sprite);
    r = await answered('build');
    assert.ok(r.text.startsWith('Build succeeded'), r.text);
    await runStarts();
});

test('a main file written from the scenes page runs a room made by the scene tools', async () => {
    const page = (await ide.call('reference', { name: 'scenes' })).text;
    const sample = /## A complete main file\n```kvo\n([\s\S]*?)```/.exec(page)?.[1];
    assert.ok(sample, page);

    const calls = [
        ['draw_image', { image: 'Hero', palette: { h: '#30C0F0' }, rows: Array(16).fill('h'.repeat(16)) }],
        ['set_sprite', { sprite: 'Hero', image: 'Hero', frame_width: 16, frame_height: 16 }],
        ['create_map', { name: 'Floor', width: 20, height: 15, mode: 'values' }],
        ['map_set_cells', { map: 'Floor', layer: 'values', rects: [[0, 13, 20, 2, 1]] }],
        ['create_scene', { name: 'Level1' }],
        ['create_scene', { name: 'Level2' }],
        ['scene_set_settings', { scene: 'Level1', width: 320, height: 240, background: '#102040', physics: true,
            gravity: 600, collision_map: 'Floor', solid_values: [1] }],
        ['scene_add_objects', { scene: 'Level1', objects: [
            { resource: 'Hero.spr', x: 100, y: 40, name: 'hero', body: 'dynamic',
                behaviours: [{ kind: 'health' }] }] }],
        ['scene_set_settings', { scene: 'Level1', camera_follow: 'hero' }],
        // Each room its own Background, and a control that goes to the other one.
        ['scene_set_settings', { scene: 'Level2', width: 320, height: 240, background: '#203040' }],
        ['game_set_control', { name: 'next', key: 'N' }],
        ['game_set_control', { name: 'back', key: 'B' }],
        ['scene_add_rule', { scene: 'Level1', event: { kind: 'key', values: { control: 'next' } },
            actions: [{ kind: 'goto', values: { scene: 'Level2' } }] }],
        ['scene_add_rule', { scene: 'Level2', event: { kind: 'key', values: { control: 'back' } },
            actions: [{ kind: 'goto', values: { scene: 'Level1' } }] }],
    ];
    for (const [tool, args] of calls) {
        const r = await ide.call(tool, args);
        assert.equal(r.isError, false, `${tool}: ${r.text}`);
    }
    // The page's sample as it stands, with a line that prints where the player is.
    const main = sample.replace('  Display.update();\n',
        '  Display.update();\n  if (current == "Level1") then\n    println("hero at ", int(room.named["hero"].y));\n  end\n');
    assert.notEqual(main, sample);
    let r = await ide.call('create_file', { name: 'Screen', content: 'use Display\nDisplay.open(320, 240);\n' });
    assert.equal(r.isError, false, r.text);
    r = await ide.call('apply_edit', { file: 'Code/main.kvo', new_text: main, whole_file: true });
    assert.equal(r.isError, false, r.text);

    r = await answered('run');
    assert.equal(r.isError, false, r.text);
    assert.ok(r.text.includes('The program is running in the KIVO VM'), r.text);
    // It falls, then lies on the floor (row 13 begins at y 208).
    let first;
    const heights = await waitFor('the hero on the floor', async () => {
        const out = (await ide.call('get_output', { lines: 1000 })).text;
        const ys = [...out.matchAll(/hero at (-?\d+)/g)].map((m) => Number(m[1]));
        first ??= ys[0];
        const last = ys.slice(-30);
        return last.length === 30 && last.every((y) => y === last[0]) && last[0] > first + 100 ? ys : null;
    }, 60000, 300);
    assert.ok(heights.at(-1) <= 208 && heights.at(-1) > 150, heights.join(' '));
    assert.ok(first < 150, `${first}`);
    const shot = await waitFor('the room on screen', async () => {
        const s = await ide.call('screenshot');
        return s.isError ? null : images(s.result)[0];
    });
    assert.equal(shot.rgb(4, 4), 0x102040);
    // The other room, loaded by the page's loop, clears with its own Background.
    // Pressed until a frame of the room sees it (a slow machine may miss a short press).
    await waitFor('the second room on screen', async () => {
        r = await ide.call('press_key', { key: 'N', hold_ms: 300 });
        assert.equal(r.isError, false, r.text);
        const s = await ide.call('screenshot');
        return !s.isError && images(s.result)[0].rgb(4, 4) === 0x203040;
    }, 30000, 200);
    if (process.env.KIVO_SCREENSHOT_DIR) {
        mkdirSync(process.env.KIVO_SCREENSHOT_DIR, { recursive: true });
        writeFileSync(join(process.env.KIVO_SCREENSHOT_DIR, 'assistant-room.png'),
            Buffer.from((await ide.call('screenshot')).result.content.find((c) => c.type === 'image').data, 'base64'));
    }
    await ide.call('stop');
    assert.ok(readFileSync(join(project, 'Scenes', 'Level1.scn'), 'utf8').includes('hero'));
});

test('answers that name what is wrong, and what does not pass', async () => {
    await ide.call('stop');
    const outsideDir = join(ide.dir, 'outside');
    mkdirSync(outsideDir, { recursive: true });
    writeFileSync(join(outsideDir, 'secret.kvo'), 'println("secret");\n');

    let r = await ide.call('rename_file', { file: 'Code/Screen.kvo', new_name: '../../../outside/evil' });
    assert.equal(r.isError, true);
    assert.ok(r.text.includes('it names a folder, and rename_file does not move a file'), r.text);
    r = await ide.call('get_diagnostics', { file: '../../../outside/secret.kvo' });
    assert.ok(r.text.includes('"../../../outside/secret.kvo" lies outside the project folder'), r.text);

    // A map and a music linked out of the project: refused by name by every tool that takes one.
    r = await ide.call('create_map', { name: 'Evil', mode: 'values' });
    assert.equal(r.isError, false, r.text);
    r = await ide.call('set_music', { music: 'Tune', rows: ['C4/0', 'E4/0'] });
    assert.equal(r.isError, false, r.text);
    for (const file of ['Maps/Evil.map', 'Music/Tune.kms']) {
        const inside = join(project, file), away = join(outsideDir, file.split('/')[1]);
        copyFileSync(inside, away);
        rmSync(inside);
        symlinkSync(away, inside);
    }
    const outsideText = (file) => `"${file}" lies outside the project folder`;
    // A refused call leaves the scene as it was, byte for byte.
    const described = async () => (await ide.call('get_resource', { name: 'Level2', picture: false })).text;
    const level2 = await described();
    r = await ide.call('scene_set_settings', { scene: 'Level2', width: 5 });
    assert.equal(r.text, 'width must be a whole number between 16 and 65535.');
    assert.equal(await described(), level2);
    for (const [tool, args, file] of [
        ['scene_set_layer', { scene: 'Level2', layer: 1, tilemap: 'Evil' }, 'Maps/Evil.map'],
        ['scene_add_layer', { scene: 'Level2', kind: 'tiles', tilemap: 'Maps/Evil.map' }, 'Maps/Evil.map'],
        ['scene_set_settings', { scene: 'Level2', collision_map: 'Evil' }, 'Maps/Evil.map'],
        ['scene_set_settings', { scene: 'Level2', music: 'Tune' }, 'Music/Tune.kms'],
        ['get_resource', { name: 'Evil' }, 'Maps/Evil.map'],
    ]) {
        r = await ide.call(tool, args);
        assert.equal(r.isError, true, `${tool}: ${r.text}`);
        assert.ok(r.text.includes(outsideText(file)), `${tool}: ${r.text}`);
        assert.equal(await described(), level2, tool);
    }

    // Files that are not regular, or not the project's, are refused as such.
    for (const tool of ['import_image', 'import_midi']) {
        r = await ide.call(tool, { file: '/dev/null' });
        assert.match(r.text, /^\/dev\/null is not a regular file/, `${tool}: ${r.text}`);
    }
    for (const rowsFile of ['/etc/passwd', '/dev/null', '../../outside/secret.kvo']) {
        r = await ide.call('set_music', { music: 'Song', rows_file: rowsFile });
        assert.equal(r.isError, true, r.text);
        assert.ok(r.text.includes(`"${rowsFile}" is not inside it.`), r.text);
        assert.ok(!r.text.includes('root:') && !r.text.includes('println'), r.text);
    }

    r = await ide.call('scene_add_object', { scene: 'Level2', kind: 'rect', x: 1e308, y: 0 });
    assert.equal(r.text, 'x must be between -1000000 and 1000000: a position in pixels of the room.');

    // A map and a music the scene uses, deleted: the scene's report says so.
    r = await ide.call('create_map', { name: 'Walls', mode: 'values' });
    assert.equal(r.isError, false, r.text);
    r = await ide.call('set_music', { music: 'Theme', rows: ['C4/0'] });
    r = await ide.call('scene_set_settings', { scene: 'Level2', collision_map: 'Walls', music: 'Theme' });
    assert.equal(r.isError, false, r.text);
    for (const file of ['Maps/Walls.map', 'Music/Theme.kms']) {
        r = await ide.call('delete_file', { file });
        assert.equal(r.isError, false, r.text);
        assert.ok(r.text.includes('Scenes/Level2.scn'), r.text);
    }
    r = await ide.call('get_resource', { name: 'Level2', picture: false });
    for (const text of ['The collision map of the scene is no longer in the project', 'The music of the scene is no longer in the project'])
        assert.ok(r.text.includes(text), r.text);
    assert.ok(!r.text.includes('in the scene: none.'), r.text);

    // A line over kivo-mcp's limit is answered with its own id, at once.
    const started = Date.now();
    const huge = ide.call('draw_image', { image: 'Huge', palette: { a: '#FF0000' }, rows: Array(2100).fill('a'.repeat(2048)) }, 50000);
    await assert.rejects(huge, (e) => e.code === -32700 && /Parse error/.test(e.message));
    assert.ok(Date.now() - started < 40000);

    // A client that names itself in the request is the client it said in initialize.
    const logged = async () => (await ide.call('get_output', { source: 'ide', lines: 1000 })).text
        .split('\n').filter((l) => / project_info\b/.test(l));
    const before = (await logged()).length;
    await ide.transport.send({ jsonrpc: '2.0', id: 990001, method: 'tools/call', kivoClient: 'codex',
        params: { name: 'project_info', arguments: {} } });
    const lines = await waitFor('the posing call in the log', async () => {
        const now = await logged();
        return now.length > before ? now : null;
    });
    assert.ok(lines.at(-1).includes('[CLAUDE]'), lines.join('\n'));
    assert.ok(!lines.some((l) => l.includes('[CODEX]')), lines.join('\n'));
});
