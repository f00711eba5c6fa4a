// kpxhost lsp driven through vscode-languageserver-protocol, the client library that VS Code's
// own client is built on. Run by ctest with KPXHOST (the server executable) and KPX_SOURCE_DIR.
//
// Each check compares the server's answer with something computed here, independently of the
// server: positions from JavaScript's own UTF-16 strings, pages from `kpxhost doctype` and
// `kpxhost meta` run as commands.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(import.meta.url);
const lsp = require('vscode-languageserver-protocol/node');

const host = process.env.KPXHOST;
const sourceDir = process.env.KPX_SOURCE_DIR;
assert.ok(host && sourceDir, 'KPXHOST and KPX_SOURCE_DIR must be set');
const source = (name) => path.join(sourceDir, name);
const read = (name) => readFileSync(source(name), 'utf8');

// A started server with an initialized connection. `applied` collects the edits that the
// server asks the client to apply.
async function start(capabilities = {}) {
  const child = spawn(host, ['lsp'], { stdio: ['pipe', 'pipe', 'pipe'] });
  child.stderr.resume();
  const connection = lsp.createProtocolConnection(
    new lsp.StreamMessageReader(child.stdout), new lsp.StreamMessageWriter(child.stdin));
  const diagnostics = [];
  const waiting = [];
  connection.onNotification(lsp.PublishDiagnosticsNotification.type, (params) => {
    diagnostics.push(params);
    for (const w of waiting.splice(0)) w();
  });
  const applied = [];
  connection.onRequest(lsp.ApplyWorkspaceEditRequest.type, (params) => {
    applied.push(params.edit);
    return { applied: true };
  });
  connection.listen();
  const init = await connection.sendRequest(lsp.InitializeRequest.type, {
    processId: process.pid, rootUri: null, capabilities,
  });
  await connection.sendNotification(lsp.InitializedNotification.type, {});
  // The diagnostics published for `uri` at `version` (waits for them).
  const published = async (uri, version) => {
    for (;;) {
      const found = diagnostics.find((d) => d.uri === uri && d.version === version);
      if (found) return found.diagnostics;
      await new Promise((resolve) => {
        waiting.push(resolve);
        setTimeout(resolve, 5000).unref();
      });
    }
  };
  const stop = async () => {
    await connection.sendRequest(lsp.ShutdownRequest.type);
    await connection.sendNotification(lsp.ExitNotification.type);
    const status = await new Promise((resolve) => child.on('exit', resolve));
    connection.dispose();
    return status;
  };
  return { connection, init, published, applied, stop };
}

async function open(server, uri, text, languageId = 'html', version = 1) {
  await server.connection.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
    textDocument: { uri, languageId, version, text },
  });
}

// The offset in a JavaScript (UTF-16) string of a protocol position, and back.
function offsetAt(text, { line, character }) {
  const starts = [0];
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '\r' && text[i + 1] === '\n') i++;
    if (text[i] === '\n' || text[i] === '\r') starts.push(i + 1);
  }
  return starts[line] + character;
}
function positionAt(text, offset) {
  let line = 0, start = 0;
  for (let i = 0; i < offset; i++) {
    if (text[i] === '\r' && text[i + 1] === '\n') i++;
    if ((text[i] === '\n' || text[i] === '\r') && i < offset) { line++; start = i + 1; }
  }
  return { line, character: offset - start };
}

// Applies protocol TextEdits to a text (later edits first, as they do not overlap).
function applyEdits(text, edits) {
  const sorted = [...edits].sort((a, b) => offsetAt(text, b.range.start) - offsetAt(text, a.range.start));
  for (const e of sorted) {
    text = text.slice(0, offsetAt(text, e.range.start)) + e.newText + text.slice(offsetAt(text, e.range.end));
  }
  return text;
}
function editsOf(workspaceEdit, uri) {
  if (workspaceEdit.documentChanges) {
    return workspaceEdit.documentChanges.filter((c) => c.textDocument.uri === uri).flatMap((c) => c.edits);
  }
  return workspaceEdit.changes[uri];
}

function kpxhost(...args) {
  return execFileSync(host, args, { encoding: 'utf8' });
}

// Every symbol: a name, selectionRange inside range, children inside their parent.
function checkSymbols(symbols, parent) {
  const le = (a, b) => a.line < b.line || (a.line === b.line && a.character <= b.character);
  for (const s of symbols) {
    assert.ok(s.name.length > 0, 'a symbol has a name');
    assert.ok(le(s.range.start, s.selectionRange.start) && le(s.selectionRange.end, s.range.end),
      `selectionRange inside range: ${s.name}`);
    if (parent) {
      assert.ok(le(parent.range.start, s.range.start) && le(s.range.end, parent.range.end),
        `${s.name} inside ${parent.name}`);
    }
    checkSymbols(s.children ?? [], s);
  }
}

test('document symbols of the classic ASP example nest and stay inside', async () => {
  const server = await start();
  assert.equal(server.init.capabilities.positionEncoding, 'utf-16');
  const text = read('examples/classic.asp');
  await open(server, 'file:///site/classic.asp', text, 'asp');
  const symbols = await server.connection.sendRequest(lsp.DocumentSymbolRequest.type, {
    textDocument: { uri: 'file:///site/classic.asp' },
  });
  checkSymbols(symbols);
  const names = symbols.map((s) => [s.name, (s.children ?? []).map((c) => c.name)]);
  assert.deepEqual(names.slice(0, 2), [
    ['_ASP VBScript', ['Function FormatPrice()', 'Sub WriteRow()']],
    ['SCRIPT JavaScript', ['function orderTotal()']],
  ]);
  // Each item's range starts where its text is.
  const item = symbols[1].children[0];
  assert.ok(text.slice(offsetAt(text, item.range.start)).startsWith('function orderTotal'));
  assert.equal(await server.stop(), 0);
});

test('diagnostics at UTF-16 positions after an emoji and an é, through incremental changes', async () => {
  const server = await start();
  const uri = 'file:///site/emoji.htm';
  let text = read('tests/lsp/fixtures/emoji.htm');
  await open(server, uri, text);
  // Where each TITLE problem must be: the "<" and ">" inside the TITLE, as JavaScript counts.
  const expected = (t) => {
    const begin = t.indexOf('<title>') + 7, end = t.indexOf('</title>');
    const found = [];
    for (let i = begin; i < end; i++) {
      if (t[i] === '<' || t[i] === '>') found.push({ code: t[i] === '<' ? 'title-lt' : 'title-gt', at: positionAt(t, i) });
    }
    return found;
  };
  const check = (diagnostics, t) => {
    assert.deepEqual(diagnostics.map((d) => ({ code: d.code, at: d.range.start })), expected(t));
    for (const d of diagnostics) {
      assert.equal(d.source, 'kpx');
      assert.equal(d.severity, lsp.DiagnosticSeverity.Warning);
      assert.equal(offsetAt(t, d.range.end), offsetAt(t, d.range.start) + 1);
    }
  };
  check(await server.published(uri, 1), text);
  assert.equal((await server.published(uri, 1)).length, 2);

  // Three incremental changes in one notification: another emoji before the problems, a new
  // "<" at the end of the title, and the first ">" removed.
  const changes = [];
  const change = (startOffset, endOffset, newText) => {
    const range = { start: positionAt(text, startOffset), end: positionAt(text, endOffset) };
    text = text.slice(0, startOffset) + newText + text.slice(endOffset);
    changes.push({ range, text: newText });
  };
  change(text.indexOf('Caf'), text.indexOf('Caf'), '\u{1F680}\u00e9 ');
  change(text.indexOf('</title>'), text.indexOf('</title>'), ' x<y');
  change(text.indexOf('<b>') + 2, text.indexOf('<b>') + 3, '');
  await server.connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 2 }, contentChanges: changes,
  });
  check(await server.published(uri, 2), text);
  assert.equal((await server.published(uri, 2)).length, 2);
  assert.equal(await server.stop(), 0);
});

test('each code action gives the page that kpxhost doctype or meta gives', async () => {
  const server = await start({
    textDocument: { codeAction: { codeActionLiteralSupport: { codeActionKind: { valueSet: ['refactor.rewrite'] } } } },
  });
  const uri = 'file:///site/scripts.htm';
  const text = read('examples/scripts.htm');
  await open(server, uri, text);
  const actionsAt = (line, character) => server.connection.sendRequest(lsp.CodeActionRequest.type, {
    textDocument: { uri }, range: { start: { line, character }, end: { line, character } }, context: { diagnostics: [] },
  });
  const doctypes = await actionsAt(0, 3);
  assert.equal(doctypes.length, 4, 'every common declaration but the one the page has');
  const commands = {
    'HTML5': ['type=html', 'scope=', 'dtd=', 'uri='],
    'HTML 4.01 Strict': ['type=HTML', 'scope=PUBLIC', 'dtd=-//W3C//DTD HTML 4.01//EN', 'uri=http://www.w3.org/TR/html4/strict.dtd'],
    'XHTML 1.0 Strict': ['type=html', 'scope=PUBLIC', 'dtd=-//W3C//DTD XHTML 1.0 Strict//EN', 'uri=http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'],
    'XHTML 1.0 Transitional': ['type=html', 'scope=PUBLIC', 'dtd=-//W3C//DTD XHTML 1.0 Transitional//EN', 'uri=http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd'],
  };
  for (const action of doctypes) {
    const name = action.title.replace('Make the DOCTYPE ', '');
    assert.ok(commands[name], `an action for ${name}`);
    const sets = commands[name].flatMap((s) => ['--set', s]);
    assert.equal(applyEdits(text, editsOf(action.edit, uri)), kpxhost('doctype', source('examples/scripts.htm'), ...sets), name);
    assert.equal(editsOf(action.edit, uri).length, 1);
  }
  const metas = await actionsAt(5, 10);
  assert.equal(metas.length, 1);
  assert.equal(applyEdits(text, editsOf(metas[0].edit, uri)),
    kpxhost('meta', source('examples/scripts.htm'), '--index', '2', '--edit', 'url=news.htm'));
  assert.equal(await server.stop(), 0);
});

test('the commands apply their edit through workspace/applyEdit', async () => {
  const server = await start({ workspace: { applyEdit: true } });
  const uri = 'file:///site/scripts.htm';
  const text = read('examples/scripts.htm');
  await open(server, uri, text);
  await server.connection.sendRequest(lsp.ExecuteCommandRequest.type, {
    command: 'kpx.meta.edit', arguments: [uri, 2, 'url', 'today.htm'],
  });
  await server.connection.sendRequest(lsp.ExecuteCommandRequest.type, {
    command: 'kpx.doctype.set', arguments: [uri, 'dtd', '-//W3C//DTD HTML 4.01//EN', 'uri', 'http://www.w3.org/TR/html4/strict.dtd'],
  });
  assert.equal(server.applied.length, 2);
  assert.equal(applyEdits(text, editsOf(server.applied[0], uri)),
    kpxhost('meta', source('examples/scripts.htm'), '--index', '2', '--edit', 'url=today.htm'));
  assert.equal(applyEdits(text, editsOf(server.applied[1], uri)),
    kpxhost('doctype', source('examples/scripts.htm'), '--set', 'dtd=-//W3C//DTD HTML 4.01//EN',
      '--set', 'uri=http://www.w3.org/TR/html4/strict.dtd'));
  await assert.rejects(server.connection.sendRequest(lsp.ExecuteCommandRequest.type, {
    command: 'kpx.meta.edit', arguments: [uri, 7, 'url', 'x.htm'],
  }), /no META tag number 7/);
  assert.equal(await server.stop(), 0);
});
