// An AI client reads the assets of a game in the real KivoIDE: the official
// MCP client, the real kivo-mcp and KivoIDE on a private Xvfb display, on a
// copy of the hopper example. get_resource only reads. Run by CTest.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { exampleSession, skipUnlessReady, snapshot, decodePng, images } from './ide_harness.mjs';

skipUnlessReady();

const session = exampleSession('hopper');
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

    // Refusals, each with its text.
    const refusals = [
        [{ name: 'nothing' },
            'The project has nothing called "nothing" that is an image, a sprite, a tilemap, a music or a scene. ' +
            'get_resource without a name lists what there is.'],
        [{ name: 'main.kvo' }, 'main.kvo is not an image, a sprite, a tilemap, a music or a scene.'],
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
