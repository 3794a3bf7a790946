// kivo-mcp driven by the official MCP TypeScript SDK client over stdio, with a
// fake KivoIDE on the AI pipe. Run by CTest: KIVO_MCP_BINARY names the program.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, readFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import net from 'node:net';

const here = dirname(fileURLToPath(import.meta.url));
if (!existsSync(join(here, 'node_modules', '@modelcontextprotocol', 'sdk'))) {
    console.error(`The MCP SDK is not installed in ${here}/node_modules: run scripts/install-deps ` +
        '(it runs npm ci there, which needs the npm registry once).');
    process.exit(1);
}
const { Client } = await import('@modelcontextprotocol/sdk/client/index.js');
const { StdioClientTransport } = await import('@modelcontextprotocol/sdk/client/stdio.js');
const { InitializeResultSchema, SUPPORTED_PROTOCOL_VERSIONS } = await import('@modelcontextprotocol/sdk/types.js');
const { default: Ajv } = await import('ajv');

const binary = process.env.KIVO_MCP_BINARY;
assert.ok(binary && existsSync(binary), 'KIVO_MCP_BINARY must name the kivo-mcp program');

const NOT_OPEN = 'KIVO IDE is not open (or its AI connection is turned off). Ask the user to open KIVO IDE and try again.';
const STOPPED = 'KIVO IDE stopped answering during the call (it may have been closed).';
const CLIENT_NAME = 'kivo-test: client/1 \u00e9';
const CLEANED = 'kivo-test client1 ';

const dir = mkdtempSync(join(tmpdir(), 'kivo-mcp-sdk-'));
const pipePath = join(dir, 'ide.sock');
const logPath = join(dir, 'mcp.log');

// The fake IDE: reads one line per connection and answers after the tool's
// name. Every line it receives is kept, raw.
const received = [];
const held = [];
let ide = null;

function replyFor(line) {
    const request = JSON.parse(line);
    const tool = request.params?.name;
    const id = JSON.stringify(request.id);
    switch (tool) {
        case 'close_early':
            return { close: true };
        case 'hang':
            return { hold: true };
        case 'screenshot':
            // Odd spacing and an image item: it must reach the client as sent.
            return {
                line: `{ "jsonrpc" : "2.0", "id" : ${id}, "result" : { "content" : [ ` +
                    `{"type":"text","text":"Window 320 x 240 \\u00e9"}, ` +
                    `{"type":"image","data":"iVBORw0KGgo=","mimeType":"image/png"} ] } }`,
            };
        default:
            return {
                line: JSON.stringify({
                    jsonrpc: '2.0', id: request.id,
                    result: { content: [{ type: 'text', text: `ran ${tool} with ${JSON.stringify(request.params?.arguments)}` }] },
                }),
            };
    }
}

function startIde() {
    return new Promise((resolve, reject) => {
        ide = net.createServer((socket) => {
            let buffer = '';
            socket.setEncoding('utf8');
            socket.on('data', (chunk) => {
                buffer += chunk;
                const eol = buffer.indexOf('\n');
                if (eol < 0) return;
                const line = buffer.slice(0, eol);
                received.push(line);
                const answer = replyFor(line.replace(/"kivoClient":"[^"]*",/, ''));
                if (answer.close) socket.destroy();
                else if (answer.hold) held.push(socket);
                else socket.end(answer.line + '\n');
            });
            socket.on('error', () => {});
        });
        ide.on('error', reject);
        ide.listen(pipePath, resolve);
    });
}

function stopIde() {
    return new Promise((resolve) => {
        for (const s of held.splice(0)) s.destroy();
        if (!ide) return resolve();
        ide.close(() => resolve());
        ide = null;
    });
}

let client;
let transport;

before(async () => {
    transport = new StdioClientTransport({
        command: binary,
        args: [],
        env: {
            KIVO_MCP_PIPE: pipePath,
            KIVO_MCP_LOG: logPath,
            ...(process.env.ASAN_OPTIONS ? { ASAN_OPTIONS: process.env.ASAN_OPTIONS } : {}),
            ...(process.env.UBSAN_OPTIONS ? { UBSAN_OPTIONS: process.env.UBSAN_OPTIONS } : {}),
        },
        stderr: 'pipe',
    });
    client = new Client({ name: CLIENT_NAME, version: '1.0' });
    await client.connect(transport);
});

after(async () => {
    await stopIde();
    await client?.close();
    rmSync(dir, { recursive: true, force: true });
});

test('connects, negotiates each protocol version and pings', async () => {
    assert.deepEqual(client.getServerVersion(), { name: 'kivo-ide', version: '1' });
    assert.deepEqual(client.getServerCapabilities(), { tools: {} });
    assert.match(client.getInstructions(), /reference/);
    for (const version of SUPPORTED_PROTOCOL_VERSIONS) {
        const result = await client.request({
            method: 'initialize',
            params: { protocolVersion: version, capabilities: {}, clientInfo: { name: CLIENT_NAME, version: '1.0' } },
        }, InitializeResultSchema);
        const known = ['2025-11-25', '2025-06-18', '2025-03-26', '2024-11-05'].includes(version);
        assert.equal(result.protocolVersion, known ? version : '2025-06-18', version);
    }
    assert.deepEqual(await client.ping(), {});
});

test('lists the 65 tools with valid input schemas and the annotations split', async () => {
    const { tools } = await client.listTools();
    assert.equal(tools.length, 65);
    assert.equal(new Set(tools.map((t) => t.name)).size, 65);
    const kinds = { R: 0, W: 0, D: 0 };
    const ajv = new Ajv({ strict: true });
    for (const t of tools) {
        const a = t.annotations;
        if (a.readOnlyHint === true) {
            assert.deepEqual(a, { readOnlyHint: true }, t.name);
            kinds.R++;
        } else {
            assert.equal(a.readOnlyHint, false, t.name);
            kinds[a.destructiveHint ? 'D' : 'W']++;
        }
        assert.equal(t.inputSchema.type, 'object', t.name);
        assert.ok(ajv.validateSchema(t.inputSchema), `${t.name}: ${ajv.errorsText(ajv.errors)}`);
        ajv.compile(t.inputSchema);
    }
    assert.deepEqual(kinds, { R: 11, W: 34, D: 20 });
});

test('a call with no IDE listening gets the not-open text', async () => {
    const result = await client.callTool({ name: 'project_info', arguments: {} });
    assert.deepEqual(result, { content: [{ type: 'text', text: NOT_OPEN }], isError: true });
});

test('calls reach the IDE with the client name and its replies reach the client unchanged', async () => {
    await startIde();
    received.length = 0;
    const result = await client.callTool({ name: 'get_resource', arguments: { name: 'Level1', picture: true } });
    assert.deepEqual(result, { content: [{ type: 'text', text: 'ran get_resource with {"name":"Level1","picture":true}' }] });
    assert.equal(received.length, 1);
    const line = received[0];
    const prefix = `{"kivoClient":"${CLEANED}",`;
    assert.ok(line.startsWith(prefix), line);
    const request = JSON.parse('{' + line.slice(prefix.length));
    assert.equal(request.jsonrpc, '2.0');
    assert.equal(request.method, 'tools/call');
    assert.deepEqual(request.params, { name: 'get_resource', arguments: { name: 'Level1', picture: true } });

    const shot = await client.callTool({ name: 'screenshot', arguments: {} });
    assert.deepEqual(shot, {
        content: [
            { type: 'text', text: 'Window 320 x 240 \u00e9' },
            { type: 'image', data: 'iVBORw0KGgo=', mimeType: 'image/png' },
        ],
    });
});

test('an IDE that closes early gives the stopped text', async () => {
    const result = await client.callTool({ name: 'close_early', arguments: {} });
    assert.deepEqual(result, { content: [{ type: 'text', text: STOPPED }], isError: true });
});

test('a call the IDE never answers waits, and other calls go on', async () => {
    held.length = 0;
    // The bridge sets no limit of its own: the client's runs out first.
    const waiting = client.callTool({ name: 'hang', arguments: {} }, undefined, { timeout: 700 });
    const other = await client.callTool({ name: 'build', arguments: {} });
    assert.deepEqual(other, { content: [{ type: 'text', text: 'ran build with {}' }] });
    await assert.rejects(waiting, /timed out/i);
    assert.equal(held.length, 1);

    // When the IDE gives up on a call and closes it, the client gets the
    // stopped text for it.
    const late = client.callTool({ name: 'hang', arguments: {} });
    while (held.length < 2) await new Promise((r) => setTimeout(r, 20));
    for (const s of held.splice(0)) s.destroy();
    assert.deepEqual(await late, { content: [{ type: 'text', text: STOPPED }], isError: true });

    const log = readFileSync(logPath, 'utf8');
    assert.match(log, /tools\/call hang: connection lost after \d+ ms/);
    assert.match(log, /tools\/call project_info: IDE not open/);
});
