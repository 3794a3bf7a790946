-- Collatz lengths of every start below n, by bit operations: the longest,
-- and a hash of the lengths mixed by shifts and exclusive or. Lua 5.4 has
-- the operators, LuaJIT its bit library: the same source is made for both.
local source = [[
local band, bor, bxor, shl, shr = ...
return function(n)
  local longest, start, hash = 0, 0, 0
  for k = 1, n - 1 do
    local x = k
    local steps = 0
    while x ~= 1 do
      if band(x, 1) == 0 then
        x = shr(x, 1)
      else
        x = shl(x, 1) + x + 1
      end
      steps = steps + 1
    end
    if steps > longest then
      longest = steps
      start = k
    end
    local h1 = shl(hash, 5)
    local h2 = shr(hash, 3)
    local mixed = bxor(h1, h2)
    mixed = bxor(mixed, steps)
    hash = band(mixed, 16777215)
  end
  print("longest: " .. longest .. " from " .. start)
  print("hash: " .. hash)
end
]]

local collatz
if bit then
  collatz = load(source)(bit.band, bit.bor, bit.bxor, bit.lshift, bit.rshift)
else
  -- Calls become the operators: band(a, b) -> (a & b), each of two names or numbers.
  local ops = {band = "&", bor = "|", bxor = "~", shl = "<<", shr = ">>"}
  local text = source:gsub("local band.-\n", "", 1)
  local replaced
  repeat
    replaced = false
    text = text:gsub("(%a+)%(([%w_]+), ([%w_]+)%)", function(name, a, b)
      if not ops[name] then return nil end
      replaced = true
      return "(" .. a .. " " .. ops[name] .. " " .. b .. ")"
    end)
  until not replaced
  collatz = load(text)()
end

collatz(100000)
