// An AI client makes a game's assets in the real KivoIDE: the official MCP
// client, the real kivo-mcp and KivoIDE on a private Xvfb display, on a copy
// of the hopper example. Every write is read back from the disk. Run by CTest.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { exampleSession, skipUnlessReady, snapshot, decodePng } from './ide_harness.mjs';

skipUnlessReady();

const session = exampleSession('hopper');
const ide = session.ide;

// A BMP read back: its size and the colour of a pixel (bottom-up rows).
function bmpPixel(path, x, y) {
    const b = readFileSync(path);
    assert.equal(b.toString('ascii', 0, 2), 'BM');
    const offset = b.readUInt32LE(10), width = b.readInt32LE(18), height = b.readInt32LE(22), bits = b.readUInt16LE(28);
    const bytes = bits / 8, stride = Math.ceil((width * bytes) / 4) * 4;
    const at = offset + (height - 1 - y) * stride + x * bytes;
    return { width, height, rgb: (b[at + 2] << 16) | (b[at + 1] << 8) | b[at] };
}

test('draw_image, set_sprite and set_music write the project, and get_resource reads them back', async () => {
    const rows = ['rrrrgggg', 'rrrrgggg', 'rrrrgggg', 'rrrrgggg'];
    let r = await ide.call('draw_image', { image: 'Sheet', palette: { r: '#D03020', g: '#20C040' }, rows });
    assert.equal(r.isError, false, r.text);
    assert.ok(r.text.startsWith('Created Images/Sheet.bmp (8 x 4 pixels), added it to the project and saved it.\n'), r.text);
    const png = r.result.content.find((c) => c.type === 'image');
    assert.ok(png, 'the image comes with its picture');
    const picture = decodePng(png.data);
    assert.deepEqual([picture.width, picture.height], [64, 32]);  // enlarged 8 times
    const sheet = join(session.project, 'Images', 'Sheet.bmp');
    assert.deepEqual(bmpPixel(sheet, 0, 0), { width: 8, height: 4, rgb: 0xD03020 });
    assert.equal(bmpPixel(sheet, 7, 3).rgb, 0x20C040);

    // A bad call changes nothing.
    const before = snapshot(session.project);
    r = await ide.call('draw_image', { image: 'Sheet', palette: { r: 12 }, rows });
    assert.equal(r.isError, true);
    assert.equal(r.text, 'The color of "r" in palette must be "#RRGGBB", such as "#D03020".');
    r = await ide.call('draw_image', { image: 'Sheet', Rows: rows });
    assert.equal(r.text, '"Rows" is not an argument of this tool. They are: image, palette, rows, x, y and replace.');
    r = await ide.call('import_image', { file: '/dev/null' });
    assert.equal(r.text, '/dev/null is not a regular file (it is a device, a folder or a pipe): give the path of a file.');
    assert.deepEqual(snapshot(session.project), before);

    r = await ide.call('set_sprite', { sprite: 'Walker', image: 'Sheet', frame_width: 4, frame_height: 4, fps: 6 });
    assert.equal(r.isError, false, r.text);
    assert.ok(r.text.startsWith('Created Sprites/Walker.spr, added it to the project and saved it.\n'), r.text);
    const spr = JSON.parse(readFileSync(join(session.project, 'Sprites', 'Walker.spr'), 'utf8'));
    assert.equal(spr.animation.fps, 6);
    assert.equal(spr.sourceWidth, 8, JSON.stringify(spr));

    r = await ide.call('set_music', { music: 'Jingle', tick_ms: 30, rows: ['C4/0', 'E4/0 - G4/0', 'G4/0 | TEMPO 90'] });
    assert.equal(r.isError, false, r.text);
    assert.match(r.text, /^Created Music\/Jingle\.kms, added it to the project and saved it\.\nIt compiles: \d+ bytes/);
    const song = JSON.parse(readFileSync(join(session.project, 'Music', 'Jingle.kms'), 'utf8'));
    assert.equal(song.tickMs, 30);
    assert.deepEqual(song.rows[1], { ch0: { note: 64, inst: 0 }, ch2: { note: 67, inst: 0 } });

    r = await ide.call('get_resource', {});
    for (const line of ['  Images/Sheet.bmp: 8 x 4 pixels', '  Sprites/Walker.spr: 2 frames of 4 x 4, from Images/Sheet.bmp'])
        assert.ok(r.text.split('\n').includes(line), `${line}\n${r.text}`);
    assert.match(r.text, /\n {2}Music\/Jingle\.kms: [^\n]*, 3 rows\n/);
    r = await ide.call('get_resource', { name: 'Jingle', picture: false });
    assert.match(r.text, / 1: E-?4\/0\s+-\s+G-?4\/0\n/);
    assert.ok(existsSync(join(session.project, 'hopper.kpr')));
});
