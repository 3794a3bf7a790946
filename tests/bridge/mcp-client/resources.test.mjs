// An AI client reads the assets of a game in the real KivoIDE: the official
// MCP client, the real kivo-mcp and KivoIDE on a private Xvfb display, on a
// copy of the hopper example. get_resource only reads. Run by CTest.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { exampleSession, skipUnlessReady, snapshot, decodePng, images } from './ide_harness.mjs';

skipUnlessReady();

// A fixture room beside hopper's own assets: two sprites of hopper's on a
// 400 x 300 room (a picture neither enlarged nor reduced).
const meadow = {
    version: 2, name: 'Meadow', worldWidth: 400, worldHeight: 300, viewWidth: 320, viewHeight: 240,
    backgroundColor: 0x203040,
    layers: [{ name: 'Objects', elements: [
        { id: 1, kind: 'sprite', name: 'hero', resourceNodeID: 17, x: 40, y: 100 },
        { id: 2, kind: 'sprite', name: 'coin', resourceNodeID: 18, x: 120, y: 80 },
    ] }],
};
const session = exampleSession('hopper', async (s) => {
    mkdirSync(join(s.project, 'Scenes'), { recursive: true });
    writeFileSync(join(s.project, 'Scenes', 'Meadow.scn'), JSON.stringify(meadow));
    const kpr = join(s.project, 'hopper.kpr');
    const project = JSON.parse(readFileSync(kpr, 'utf8'));
    const scenes = project.nodes.find((n) => n.name === 'Scenes');
    scenes.children = [...(scenes.children ?? []), {
        id: 900, name: 'Meadow.scn', filename: 'Meadow.scn', filepathrelative: 'Scenes\\Meadow.scn', filesize: 0,
        nodetype: 7, metadata: {},
    }];
    writeFileSync(kpr, JSON.stringify(project));
    return {};
});
const ide = session.ide;

test('get_resource lists and describes the images, sprites, map and music of hopper', async () => {
    const before = snapshot(session.project);

    let r = await ide.call('get_resource');
    assert.equal(r.isError, false, r.text);
    const list = r.text.split('\n');
    assert.equal(list[0], 'Resources of hopper. get_resource with one of these names gives the details and a picture.');
    for (const line of ['Images:', '  Images/tiles.png: 144 x 16 pixels', 'Sprites:',
        '  Sprites/hero.spr: 7 frames of 16 x 16, from Images/hero.png', 'Tilemaps:',
        '  Maps/level.map: 80 x 13 cells of 16 x 16 pixels, tileset Images/tiles.png', 'Music:'])
        assert.ok(list.includes(line), `${line}\n${r.text}`);
    assert.match(r.text, /\n {2}Music\/theme\.kms: [^\n]*, 33 rows\n/);

    // The sprite: its frames and the frame sheet, enlarged as the picture rule says.
    r = await ide.call('get_resource', { name: 'hero.spr' });
    assert.equal(r.isError, false, r.text);
    assert.ok(r.text.startsWith('Sprite Sprites/hero.spr'), r.text);
    assert.match(r.text, /\n {2}0: x 0, y 0, 16 x 16\n {2}1: x 0, y 16, 16 x 16\n/);
    const [sheet] = images(r.result);
    assert.ok(sheet.width > 0 && sheet.height > 0);

    // The map: its rows, and its picture at the map's own pixel size (1280 x 208 is neither enlarged nor reduced).
    r = await ide.call('get_resource', { name: 'level' });
    assert.equal(r.isError, false, r.text);
    assert.ok(r.text.includes('Size: 80 x 13 cells of 16 x 16 pixels (1280 x 208 pixels).'), r.text);
    assert.match(r.text, /\n {2}0: +3 +0 +0 +0 /);
    const [map] = images(r.result);
    assert.deepEqual([map.width, map.height], [1280, 208]);
    const tiles = decodePng(readFileSync(join(session.project, 'Images', 'tiles.png')).toString('base64'));
    // Cell (1, 0) holds tile 0: the picture shows the tileset's pixel there.
    assert.equal(map.rgb(16 + 8, 8), tiles.rgb(8, 8));

    // Rows in the notation set_music takes back.
    r = await ide.call('get_resource', { name: 'theme', from_row: 0 });
    assert.equal(r.isError, false, r.text);
    assert.match(r.text, /\n +0: C5\/0:4 +C3\/1:16/);
    assert.match(r.text, /\n +32: /);
    r = await ide.call('get_resource', { name: 'theme', from_row: 256 });
    assert.equal(r.isError, false, r.text);
    assert.doesNotMatch(r.text, /\n +0: C5/);

    // The fixture scene: its objects, and the room as the Scene Editor paints it, at the room's size.
    r = await ide.call('get_resource', { name: 'Meadow' });
    assert.equal(r.isError, false, r.text);
    const scene = r.text.split('\n');
    assert.equal(scene[0], 'Scene Meadow (Scenes/Meadow.scn)');
    assert.equal(scene[1], 'Room: 400 x 300 pixels. The screen shows 320 x 240. Grid 16 x 16, snap 16 x 16. ' +
        'Background #403020.');
    assert.ok(scene.includes('  1. "Objects" (objects): 2 [active layer]'), r.text);
    assert.match(r.text, /\n {5}#1 hero: sprite Sprites\/hero\.spr at 40, 100[,\n]/);
    assert.match(r.text, /\n {5}#2 coin: sprite Sprites\/coin\.spr at 120, 80[,\n]/);
    assert.ok(scene.includes('Picture: the room as the Scene Editor draws it, layers and objects, without guides. ' +
        'Every zone has a pink cross over it, which the game never draws; a zone the game does not draw at all is a ' +
        'pink rectangle.'), r.text);
    const [room] = images(r.result);
    assert.deepEqual([room.width, room.height], [400, 300]);
    assert.equal(room.rgb(399, 299), 0x403020);  // the background, where no object is
    r = await ide.call('get_resource', {});
    assert.ok(r.text.split('\n').includes('  Scenes/Meadow.scn: room of 400 x 300 pixels, 2 objects'), r.text);

    // Refusals, each with its text.
    const refusals = [
        [{ name: 'nothing' },
            'The project has nothing called "nothing" that is an image, a sprite, a tilemap, a music or a scene. ' +
            'get_resource without a name lists what there is.'],
        [{ name: 'main.kvo' }, 'Code/main.kvo is not an image, a sprite, a tilemap, a music or a scene.'],
        [{ name: '../hopper.kpr' },
            'The project has nothing called "../hopper.kpr" that is an image, a sprite, a tilemap, a music or a scene. ' +
            'get_resource without a name lists what there is.'],
        [{ name: 'tiles.png', from_row: 0 }, 'from_row is only for a music: it is the first row to list.'],
        [{ name: 'theme', from_row: 2.5 },
            'from_row must be a whole number, 0 or more: the first row of a music to list.'],
    ];
    for (const [args, text] of refusals) {
        r = await ide.call('get_resource', args);
        assert.equal(r.isError, true, JSON.stringify(args));
        assert.equal(r.text, text, JSON.stringify(args));
    }

    // Only read: every file as it was.
    assert.deepEqual(snapshot(session.project), before);
});
