-- A map with integer keys: insert, look up and remove. The keys are spread
-- out so that every language keeps them in a hash table, not in an array.
local function main(n)
  local map = {}
  for i = 1, n do
    map[i * 16 + 7] = i
  end

  local sum = 0
  for round = 1, 2 do
    for i = 1, n do
      sum = sum + map[i * 16 + 7] % 500
    end
  end
  print("sum: " .. sum)

  for i = 1, n, 2 do
    map[i * 16 + 7] = nil
  end
  local left = 0
  for _ in pairs(map) do
    left = left + 1
  end
  print("left: " .. left)
end

main(2400000)
