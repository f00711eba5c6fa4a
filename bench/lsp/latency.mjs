// Latency of kpxhost lsp on a 1 MiB page, through the same client library as the client suite:
// the time from sending a didChange to receiving its publishDiagnostics, and the time of a
// documentSymbol request, each as median and 99th percentile over many rounds.
//
//   node bench/lsp/latency.mjs [KPXHOST] [--rounds N] [--size BYTES]
//
// A benchmark, not a test: it prints numbers and checks nothing but that answers come.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(path.join(root, 'tests/lsp/package.json'));
const lsp = require('vscode-languageserver-protocol/node');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  if (at < 0) return fallback;
  const value = Number(args[at + 1]);
  args.splice(at, 2);
  return value;
};
if (args.includes('--help') || args.includes('-h')) {
  console.log('usage: node bench/lsp/latency.mjs [KPXHOST] [--rounds N] [--size BYTES]');
  process.exit(0);
}
const rounds = option('--rounds', 300);
const size = option('--size', 1 << 20);
const host = args[0] ?? path.join(root, 'build/bench/bin/kpxhost');

// A page of `size` bytes or a little more: the head of the scripts example (its TITLE has two
// problems), then sections of script blocks, server blocks and text, as a long generated page.
function page() {
  const head = readFileSync(path.join(root, 'examples/scripts.htm'), 'utf8').split('</head>')[0] + '</head>\n<body>\n';
  let text = head;
  for (let i = 0; text.length < size; i++) {
    text += `<h2>Section ${i}</h2>\n<p>Caf\u00e9 text for section ${i}, with an apostrophe's worth of prose.</p>\n` +
      `<script type="text/javascript">\nfunction show${i}(a) {\n  return a + ${i}; // it's fine\n}\n` +
      `var handler${i} = function () { show${i}(1); };\n</script>\n` +
      `<% Sub Row${i}(name)\n  Response.Write "<td>" & name & "</td>"\nEnd Sub %>\n`;
  }
  return text + '</body>\n</html>\n';
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
function summary(name, times) {
  const sorted = [...times].sort((a, b) => a - b);
  console.log(`${name.padEnd(34)} median ${percentile(sorted, 50).toFixed(2).padStart(7)} ms   ` +
    `p99 ${percentile(sorted, 99).toFixed(2).padStart(7)} ms   (${times.length} rounds)`);
}

const child = spawn(host, ['lsp'], { stdio: ['pipe', 'pipe', 'inherit'] });
const connection = lsp.createProtocolConnection(
  new lsp.StreamMessageReader(child.stdout), new lsp.StreamMessageWriter(child.stdin));
let waiting = null;
let lastCount = 0;
connection.onNotification(lsp.PublishDiagnosticsNotification.type, (params) => {
  lastCount = params.diagnostics.length;
  if (waiting && params.version === waiting.version) waiting.resolve(process.hrtime.bigint());
});
connection.listen();
await connection.sendRequest(lsp.InitializeRequest.type, { processId: process.pid, rootUri: null, capabilities: {} });
await connection.sendNotification(lsp.InitializedNotification.type, {});

const uri = 'file:///bench/big.htm';
const text = page();
const diagnosed = (version) => new Promise((resolve) => { waiting = { version, resolve }; });
let version = 1;
let done = diagnosed(version);
await connection.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
  textDocument: { uri, languageId: 'html', version, text },
});
await done;
console.log(`kpxhost lsp: ${host}`);
console.log(`page: ${Buffer.byteLength(text)} bytes, ${lastCount} diagnostics`);

// didChange: type one character into the last paragraph and take it out again, alternately.
const line = text.split('\n').length - 4;
const changeTimes = [];
for (let i = 0; i < rounds + 20; i++) {
  version++;
  const change = i % 2 === 0
    ? { range: { start: { line, character: 0 }, end: { line, character: 0 } }, text: 'x' }
    : { range: { start: { line, character: 0 }, end: { line, character: 1 } }, text: '' };
  done = diagnosed(version);
  const start = process.hrtime.bigint();
  await connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version }, contentChanges: [change],
  });
  const end = await done;
  if (i >= 20) changeTimes.push(Number(end - start) / 1e6);  // the first rounds warm up
}
summary('didChange -> publishDiagnostics', changeTimes);

const symbolTimes = [];
let symbols = 0;
for (let i = 0; i < rounds + 20; i++) {
  const start = process.hrtime.bigint();
  const result = await connection.sendRequest(lsp.DocumentSymbolRequest.type, { textDocument: { uri } });
  if (i >= 20) symbolTimes.push(Number(process.hrtime.bigint() - start) / 1e6);
  symbols = result.length + result.reduce((n, s) => n + (s.children?.length ?? 0), 0);
}
summary('documentSymbol', symbolTimes);
console.log(`documentSymbol: ${symbols} symbols`);

await connection.sendRequest(lsp.ShutdownRequest.type);
await connection.sendNotification(lsp.ExitNotification.type);
await new Promise((resolve) => child.on('exit', resolve));
connection.dispose();
