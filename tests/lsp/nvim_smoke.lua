-- A smoke test in a real editor: headless Neovim 0.7 starts `kpxhost lsp` as its language
-- client, gets the outline of examples/classic.asp and the TITLE diagnostics of
-- examples/scripts.htm. Run by ctest:
--   KPXHOST=... KPX_SOURCE_DIR=... nvim --headless -u NONE -i NONE -n -c 'luafile nvim_smoke.lua'
-- Exit status 0 when every check holds; otherwise the failures are printed and it is 1.
local host = os.getenv('KPXHOST')
local source = os.getenv('KPX_SOURCE_DIR')
local failures = {}

local function check(ok, what)
  if not ok then table.insert(failures, what) end
end

local function finish()
  for _, f in ipairs(failures) do io.stderr:write('nvim smoke: ' .. f .. '\n') end
  io.stderr:write(string.format('nvim smoke: %d failure(s)\n', #failures))
  vim.cmd(#failures == 0 and 'qa!' or 'cq!')
end

local client_id = vim.lsp.start_client({
  name = 'kpxhost',
  cmd = { host, 'lsp' },
  root_dir = source,
})
check(client_id ~= nil, 'the client started')

-- The outline of the classic ASP page.
vim.cmd('edit ' .. source .. '/examples/classic.asp')
local asp = vim.api.nvim_get_current_buf()
vim.lsp.buf_attach_client(asp, client_id)
vim.wait(5000, function()
  local client = vim.lsp.get_client_by_id(client_id)
  return client ~= nil and client.initialized
end, 20)
local answers = vim.lsp.buf_request_sync(asp, 'textDocument/documentSymbol',
  { textDocument = vim.lsp.util.make_text_document_params(asp) }, 5000)
local symbols = answers and answers[client_id] and answers[client_id].result or {}
local names = {}
for _, block in ipairs(symbols) do
  for _, item in ipairs(block.children or {}) do table.insert(names, item.name) end
end
check(#symbols == 4, 'four script blocks in classic.asp, got ' .. #symbols)
check(table.concat(names, ',') == 'Function FormatPrice(),Sub WriteRow(),function orderTotal()',
  'the items of classic.asp, got ' .. table.concat(names, ','))
check(symbols[1] and symbols[1].range.start.line == 5, 'the first ASP block starts on line 6')

-- The TITLE diagnostics of the scripts page, at the "<" and ">" of line 7.
vim.cmd('edit ' .. source .. '/examples/scripts.htm')
local page = vim.api.nvim_get_current_buf()
vim.lsp.buf_attach_client(page, client_id)
vim.wait(5000, function() return #vim.diagnostic.get(page) >= 2 end, 20)
local diagnostics = vim.diagnostic.get(page)
table.sort(diagnostics, function(a, b) return a.col < b.col end)
check(#diagnostics == 2, 'two TITLE diagnostics, got ' .. #diagnostics)
if #diagnostics == 2 then
  -- Neovim turns the server's UTF-16 columns into byte columns: after the "é" of "Café" they
  -- land on the very characters only if the server counted UTF-16 units.
  local line = vim.api.nvim_buf_get_lines(page, 6, 7, false)[1]
  local function at(d) return line:sub(d.col + 1, d.col + 1) end
  check(diagnostics[1].lnum == 6 and at(diagnostics[1]) == '<', 'the "<" of line 7, got col ' .. diagnostics[1].col)
  check(diagnostics[2].lnum == 6 and at(diagnostics[2]) == '>', 'the ">" of line 7, got col ' .. diagnostics[2].col)
  check(diagnostics[1].col == 18, 'byte column 18 (0-based) for the "<"')
  check(diagnostics[1].source == 'kpx', 'source kpx')
  check(diagnostics[1].severity == vim.diagnostic.severity.WARN, 'severity warning')
end

vim.lsp.stop_client(client_id)
vim.wait(5000, function() return vim.lsp.client_is_stopped(client_id) end, 20)
check(vim.lsp.client_is_stopped(client_id), 'the server stopped')
finish()
