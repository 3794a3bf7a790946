-- Closures and higher-order functions over lists: map, filter and fold
-- written in the language, given closures that capture their makers' locals.
local function mapList(list, f)
  local out = {}
  for _, x in ipairs(list) do
    out[#out + 1] = f(x)
  end
  return out
end

local function filterList(list, keep)
  local out = {}
  for _, x in ipairs(list) do
    if keep(x) then
      out[#out + 1] = x
    end
  end
  return out
end

local function fold(list, start, f)
  local acc = start
  for _, x in ipairs(list) do
    acc = f(acc, x)
  end
  return acc
end

local function adder(n)
  return function(x) return x + n end
end

local function multipleOf(k)
  return function(x) return x % k == 0 end
end

local function main(size, rounds)
  local numbers = {}
  for i = 0, size - 1 do
    numbers[#numbers + 1] = i
  end
  local total = 0
  for r = 0, rounds - 1 do
    local shifted = mapList(numbers, adder(r))
    local kept = filterList(shifted, multipleOf(r % 5 + 2))
    local sum = fold(kept, 0, function(acc, x) return (acc + x) % 1000003 end)
    total = (total + sum) % 1000000007
  end
  print("total: " .. total)
end

main(10000, 300)
