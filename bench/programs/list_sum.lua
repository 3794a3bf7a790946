-- A list filled by append in a counted loop, then summed by a foreach into a
-- float: the cost of a native method call, of growth and of the iteration.
local function fill(n)
  local items = {}
  for i = 0, n - 1 do
    items[#items + 1] = i % 1000
  end
  return items
end

local function main(rounds, n)
  local total = 0
  for r = 1, rounds do
    local items = fill(n)
    local sum = 0.0
    for _, x in ipairs(items) do
      sum = sum + x
    end
    total = (total + math.floor(sum)) % 1000003
  end
  print("sum: " .. total)
end

main(10, 1000000)
