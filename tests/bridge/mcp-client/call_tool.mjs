// One tool call through the real kivo-mcp with the official MCP client, for
// the Xvfb scripts: prints the result as one JSON line. The environment is
// the IDE's (KIVO_MCP_PIPE, XDG_RUNTIME_DIR).
// Usage: node call_tool.mjs KIVO_MCP TOOL ARGUMENTS_JSON
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [bridge, tool, args] = process.argv.slice(2);
const transport = new StdioClientTransport({ command: bridge, args: [], env: process.env, stderr: 'ignore' });
const client = new Client({ name: 'claude-code-xvfb', version: '1.0' });
await client.connect(transport);
const result = await client.callTool({ name: tool, arguments: JSON.parse(args ?? '{}') }, undefined, { timeout: 60000 });
console.log(JSON.stringify(result));
await client.close();
