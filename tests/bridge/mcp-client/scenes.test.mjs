// An AI client builds a room of hopper from nothing in the real KivoIDE: the
// official MCP client, the real kivo-mcp and KivoIDE on a private Xvfb
// display. Every call is an edit of the open Scene Editor; build saves them,
// and the room is played alone by the real KivoCompiler and KivoVM. Run by CTest.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { exampleSession, skipUnlessReady, snapshot, waitFor, images } from './ide_harness.mjs';

skipUnlessReady();

const session = exampleSession('hopper');
const ide = session.ide;
const NOT_SAVED = 'Not saved yet: the user sees it in the Scene Editor and can undo it with Ctrl+Z; build and run save it.';
const RED = 0xff0000, BACKGROUND = 0x102040;

test('a room made wholly by tool calls, built, and played alone in KivoVM', async () => {
    const created = await ide.call('create_scene', { name: 'Level2' });
    assert.equal(created.isError, false, created.text);
    const onDisk = readFileSync(join(session.project, 'Scenes', 'Level2.scn'));

    const calls = [
        ['scene_set_settings', { width: 320, height: 240, background: '#102040', physics: true,
            creation_code: 'println("room ready");' }, 'Changed the settings of Level2. They are now:\n'],
        ['scene_add_layer', { kind: 'objects', name: 'Front' }, 'Added to Level2, as layer 3 of 3'],
        ['scene_add_objects', { layer: 'Objects', objects: [
            { resource: 'hero.spr', x: 40, y: 200, name: 'hero', tag: 'player',
                behaviours: [{ kind: 'patrol', values: { speed: 0 } }] },
            { kind: 'rect', x: 100, y: 100, w: 32, h: 32, color: '#FF0000', filled: true, name: 'block' },
            { kind: 'zone', x: 200, y: 40, name: 'goal' },
            { kind: 'path', points: [[16, 16], [64, 16], [64, 48]], tag: 'route' },
        ] }, 'Placed 4 objects in Level2:\n'],
        ['scene_set_object', { object: 'hero', keep_in_room: true }, 'Changed in Level2. The object is now:\n  #'],
        ['scene_add_rule', { event: { kind: 'collide', values: { taga: 'player', tagb: 'coin' } },
            actions: [{ kind: 'destroy', values: { target: 'other' } }] },
            'Added to Level2, as rule 1 of 1:\n'],
        ['scene_add_template', { object: 'hero', name: 'Hero' }, 'Made in Level2, from the object #'],
        ['scene_set_variable', { name: 'coins', value: 3 }, 'Added to Level2 the variable:\n  coins (int) = 3\n'],
        ['game_set_control', { name: 'fire', key: 'A' }, 'Added the control:\n'],
        ['game_set_settings', { fps: 30 }, 'The game now runs at 30 frames per second'],
    ];
    for (const [tool, args, starts] of calls) {
        const r = await ide.call(tool, { ...(tool.startsWith('game_') ? {} : { scene: 'Level2' }), ...args });
        assert.equal(r.isError, false, `${tool}: ${r.text}`);
        assert.ok(r.text.startsWith(starts), `${tool}: ${r.text}`);
        assert.ok(r.text.includes(tool.startsWith('game_') ? 'Not saved yet' : NOT_SAVED), `${tool}: ${r.text}`);
    }
    // Nothing written before the build.
    assert.deepEqual(readFileSync(join(session.project, 'Scenes', 'Level2.scn')), onDisk);

    const built = await ide.call('build');
    assert.equal(built.isError, false, built.text);
    const saved = JSON.parse(readFileSync(join(session.project, 'Scenes', 'Level2.scn'), 'utf8'));
    const described = (await ide.call('get_resource', { name: 'Level2', picture: false })).text;
    const names = saved.layers.flatMap((l) => (l.elements ?? []).map((e) => e.name));
    for (const name of ['hero', 'block', 'goal', 'route'])
        assert.ok(names.includes(name) && described.includes(` ${name}: `), `${name}\n${described}`);
    assert.ok(described.includes('  coins (int) = 3') && described.includes('  Hero: sprite'), described);
    assert.equal(saved.events.length, 1);
    const game = JSON.parse(readFileSync(join(session.project, 'Scenes', 'Game.json'), 'utf8'));
    assert.equal(game.fps, 30);

    const run = await ide.call('run', { scene: 'Level2' });
    assert.equal(run.isError, false, run.text);
    assert.ok(run.text.includes('This is the scene Level2 alone'), run.text);
    await waitFor('"room ready"', async () => (await ide.call('get_output')).text.includes('room ready'));
    const shot = await waitFor('the room on screen', async () => {
        const s = await ide.call('screenshot');
        if (s.isError) return null;
        const [img] = images(s.result);
        return img.rgb(116, 116) === RED ? img : null;
    });
    assert.equal(shot.rgb(shot.width - 4, 4), BACKGROUND);
    await ide.call('stop');
});

test('refused calls change no file of the project', async () => {
    const before = snapshot(session.project);
    const evil = 'a"b\\c\nd"); println("INJECTED");';
    const refusals = [
        ['scene_set_settings', { scene: 'Level2', width: 1e20 }, 'width must be a whole number between 16 and 65535.'],
        ['scene_set_settings', { scene: 'Level2', speed: 3 }, /^"speed" is not a setting of a scene\./],
        ['scene_set_object', { scene: 'Level2', object: 'hero', name: evil },
            'name can only have letters, digits and _, and cannot start with a digit.'],
        ['scene_set_object', { scene: 'Level2', object: 'block', w: 1e20 }, 'w must be between 1 and 65535.'],
        ['scene_set_object', { scene: 'Level2', object: 'hero', frame: 1e20 }, /^frame must be between 0 and \d+: /],
        ['scene_set_rule', { scene: 'Level2', rule: 1e20, enabled: false }, 'The scene has 1 rules: rule must be between 1 and 1.'],
        ['scene_set_layer', { scene: 'Level2', layer: 1e20, name: 'x' }, 'The scene has 3 layers: there is no layer 1e+20.'],
        ['scene_set_settings', { scene: 'Level2', solid_values: [1, 1e20] }, 'solid_values must be a list of whole numbers, like [1, 3].'],
        ['scene_add_objects', { scene: 'Level2', objects: [7] },
            'Object 1 of 1 is not an object: each one is like {"resource": "Coin.spr", "x": 64, "y": 96}. No object was placed.'],
        ['scene_set_object', { scene: 'Level2', object: 'hero', body: 3 }, 'body must be "visual", "dynamic", "static" or "kinematic".'],
        ['game_set_settings', { fps: 1e20 }, /^fps must be a whole number from 0 to 120/],
        ['game_set_control', { name: 'fire', gpio_s3: 1e20 }, 'gpio_s3 must be a GPIO number from 0 to 63, or -1 for no button on that board.'],
    ];
    for (const [tool, args, text] of refusals) {
        const r = await ide.call(tool, args);
        assert.equal(r.isError, true, `${tool}: ${r.text}`);
        if (text instanceof RegExp) assert.match(r.text, text, tool);
        else assert.equal(r.text, text, tool);
    }
    assert.deepEqual(snapshot(session.project), before);
});
